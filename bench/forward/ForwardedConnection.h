#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "DelayedStream.h"
#include "FileDescriptor.h"

// A client's connection and the one the forwarder opened to the target for it, with a delayed
// stream each way. A new connection first waits one round trip, as a TCP handshake over the
// slow link would, so a client that opens more connections pays for each.
class ForwardedConnection {
public:
    enum class Side : std::uint32_t { Client = 0, Target = 1 };

    ForwardedConnection(FileDescriptor client, FileDescriptor target, ForwardClock::duration delay,
                        std::size_t bufferLimit);

    int Descriptor(Side side) const { return side == Side::Client ? client_.Get() : target_.Get(); }
    // epoll's events for one side.
    void Notice(Side side, std::uint32_t events);
    // Moves what can move; false when the connection failed and is to be dropped.
    bool Pump(std::span<char> scratch);
    std::optional<ForwardClock::time_point> NextRelease() const;
    // Both ends were passed on: nothing more can flow.
    bool Ended() const { return upstream_.Ended() && downstream_.Ended(); }
    // Drops both sides with a reset, so each peer sees the failure.
    void Abort();

private:
    FileDescriptor client_;
    FileDescriptor target_;
    DelayedStream upstream_;    // client to target
    DelayedStream downstream_;  // target to client
};
