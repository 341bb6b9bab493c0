/*
 * Joins two descriptors with a pair of opposed delayed streams, the source of one being the sink
 * of the other. Notice passes readiness to the streams, Pump moves bytes both ways, and
 * NextRelease merges their next times into one.
 */
#include "ForwardedConnection.h"

#include <sys/epoll.h>

#include <algorithm>

namespace {

// Hang-up and error are in both masks, so either one reaches both streams.
constexpr std::uint32_t kReadEvents = EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR;
constexpr std::uint32_t kWriteEvents = EPOLLOUT | EPOLLHUP | EPOLLERR;

// The handshake's round trip: the client's first byte leaves when its connect would have
// returned over the link, and the target's first answer cannot come back before that byte.
DelayedStream::Timing Timing(ForwardClock::duration delay, int tripsBeforeFirstByte, std::size_t bufferLimit) {
    return {delay, ForwardClock::now() + tripsBeforeFirstByte * delay, bufferLimit};
}

}  // namespace

// The streams take descriptors from the members because the parameters are already moved from;
// client_ and target_ must therefore stay declared before them. A 50 ms delay gives start times
// 150 ms ahead upstream and 200 ms downstream.
ForwardedConnection::ForwardedConnection(FileDescriptor client, FileDescriptor target, ForwardClock::duration delay,
                                         std::size_t bufferLimit)
    : client_(std::move(client)),
      target_(std::move(target)),
      upstream_(client_.Get(), target_.Get(), Timing(delay, 3, bufferLimit)),
      downstream_(target_.Get(), client_.Get(), Timing(delay, 4, bufferLimit)) {}

void ForwardedConnection::Notice(Side side, std::uint32_t events) {
    DelayedStream& reading = side == Side::Client ? upstream_ : downstream_;
    DelayedStream& writing = side == Side::Client ? downstream_ : upstream_;
    if (events & kReadEvents) reading.SourceReadable();
    if (events & kWriteEvents) writing.SinkWritable();
}

// A failure upstream returns at once, leaving downstream unpumped.
bool ForwardedConnection::Pump(std::span<char> scratch) { return upstream_.Pump(scratch) && downstream_.Pump(scratch); }

std::optional<ForwardClock::time_point> ForwardedConnection::NextRelease() const {
    const auto up = upstream_.NextRelease();
    const auto down = downstream_.NextRelease();
    if (up && down) return std::min(*up, *down);
    // Empty when neither stream has a time.
    return up ? up : down;
}

void ForwardedConnection::Abort() {
    client_.Abort();
    target_.Abort();
}
