#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

using ForwardClock = std::chrono::steady_clock;

// One direction of a forwarded connection. What the source sends is stamped when it arrives and
// handed to the sink once the delay has passed, chunk by chunk in arrival order, so the delay
// holds for every byte while the link keeps its bandwidth. The source's end (a half-close) is
// passed on the same way, after the last byte.
class DelayedStream {
public:
    struct Timing {
        ForwardClock::duration delay;
        ForwardClock::time_point notBefore;  // nothing is released before this
        std::size_t bufferLimit;             // the source is not read while this much waits
    };

    DelayedStream(int source, int sink, Timing timing);

    void SourceReadable() { sourceReadable_ = true; }
    void SinkWritable() { sinkWritable_ = true; }

    // Reads what the source has and writes what is due. False when either side failed.
    bool Pump(std::span<char> scratch);
    // When the next write is due; empty when nothing waits or the sink must first become writable.
    std::optional<ForwardClock::time_point> NextRelease() const;
    bool Ended() const { return endSent_; }

private:
    struct Chunk {
        ForwardClock::time_point due;
        std::vector<char> bytes;  // empty: the source's end
        std::size_t sent = 0;
    };

    enum class Step { Progress, Idle, Failed };
    Step ReadSource(std::span<char> scratch);
    Step WriteDue();
    ForwardClock::time_point DueTime() const;

    int source_;
    int sink_;
    Timing timing_;
    std::deque<Chunk> chunks_;
    std::size_t queuedBytes_ = 0;
    bool sourceReadable_ = true;
    bool sinkWritable_ = true;
    bool endSeen_ = false;
    bool endSent_ = false;
};
