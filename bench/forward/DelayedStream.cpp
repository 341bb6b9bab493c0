/*
 * Moves bytes from source to sink through a queue of time-stamped chunks. ReadSource appends until
 * recv would block, the end arrives or the buffer limit is reached; WriteDue sends from the front
 * while chunks are due. The readiness flags start true, are cleared on EAGAIN and are set again
 * through SourceReadable and SinkWritable, so the owner must pass on each edge and then call Pump.
 */
#include "DelayedStream.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

DelayedStream::DelayedStream(int source, int sink, Timing timing) : source_(source), sink_(sink), timing_(timing) {}

bool DelayedStream::Pump(std::span<char> scratch) {
    for (;;) {
        const Step read = ReadSource(scratch);
        const Step write = WriteDue();
        if (read == Step::Failed || write == Step::Failed) return false;
        // A write may have made room below the buffer limit, so read again until neither moves.
        if (read == Step::Idle && write == Step::Idle) return true;
    }
}

std::optional<ForwardClock::time_point> DelayedStream::NextRelease() const {
    // With a blocked sink a due time would wake the loop again and again for nothing; the writable
    // event wakes it instead.
    if (chunks_.empty() || !sinkWritable_) return std::nullopt;
    return chunks_.front().due;
}

ForwardClock::time_point DelayedStream::DueTime() const {
    // With a 25 ms delay and notBefore at 150 ms, bytes arriving at 100 are due at 150 and bytes
    // arriving at 140 at 165. Due times never decrease, so the front chunk is the earliest.
    return std::max(ForwardClock::now() + timing_.delay, timing_.notBefore);
}

DelayedStream::Step DelayedStream::ReadSource(std::span<char> scratch) {
    Step step = Step::Idle;
    // The limit is checked before each read, so the queue can pass it by less than one scratch
    // buffer. sourceReadable_ stays true then, and reading resumes without a new event.
    while (sourceReadable_ && !endSeen_ && queuedBytes_ < timing_.bufferLimit) {
        const ssize_t got = ::recv(source_, scratch.data(), scratch.size(), 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                sourceReadable_ = false;
                return step;
            }
            return Step::Failed;
        }
        // The end is queued as an empty chunk, so it waits its delay behind the data. An empty
        // scratch would look the same, so it must have room.
        if (got == 0) endSeen_ = true;
        chunks_.push_back({DueTime(), std::vector<char>(scratch.data(), scratch.data() + got)});
        queuedBytes_ += static_cast<std::size_t>(got);
        step = Step::Progress;
    }
    return step;
}

DelayedStream::Step DelayedStream::WriteDue() {
    Step step = Step::Idle;
    const auto now = ForwardClock::now();
    while (sinkWritable_ && !chunks_.empty() && chunks_.front().due <= now) {
        Chunk& chunk = chunks_.front();
        if (chunk.bytes.empty()) {
            if (::shutdown(sink_, SHUT_WR) != 0 && errno != ENOTCONN) return Step::Failed;
            endSent_ = true;
            chunks_.pop_front();
            return Step::Progress;
        }
        const ssize_t put = ::send(sink_, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
        if (put < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                sinkWritable_ = false;
                return step;
            }
            return Step::Failed;
        }
        chunk.sent += static_cast<std::size_t>(put);
        step = Step::Progress;
        if (chunk.sent == chunk.bytes.size()) {
            // Room is given back only when a whole chunk has gone; a partly sent one still counts
            // in full.
            queuedBytes_ -= chunk.bytes.size();
            chunks_.pop_front();
        }
    }
    return step;
}
