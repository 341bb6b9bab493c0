#pragma once
// One digest worked out on a thread of its own while a stream is still arriving (from its
// first full chunk on; a shorter stream is digested by Finish on the caller's thread). The
// producer copies into chunks and waits only when it is far ahead, so memory stays
// bounded; the chunks are digested in the order they were appended.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class DigestLane {
public:
    using Consumer = std::function<void(const std::uint8_t* data, std::size_t size)>;

    explicit DigestLane(Consumer consume);
    ~DigestLane();  // an unfinished lane drops what is still queued
    DigestLane(const DigestLane&) = delete;
    DigestLane& operator=(const DigestLane&) = delete;

    void Append(const void* data, std::size_t size);
    // Hands the rest over and returns once every byte went through the consumer. Once only.
    void Finish();

private:
    using Chunk = std::vector<std::uint8_t>;
    static constexpr std::size_t kChunkSize = 64 * 1024;
    static constexpr std::size_t kMaxQueued = 16;

    void HandOver();
    void Run();
    void Stop();

    Consumer m_consume;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_queued;   // full chunks waiting for the lane's thread
    std::vector<Chunk> m_spare;   // emptied chunks, reused so a long stream allocates nothing
    bool m_inputEnded = false;

    Chunk m_filling;              // producer only
    std::thread m_thread;
};
