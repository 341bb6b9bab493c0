#pragma once
// The MD5 of a byte stream, worked out on a thread of its own while the stream is
// still arriving: a download no longer pays for the digest after its last block, and
// on two cores the receiving and the digest run side by side. The producer copies
// into chunks and waits only when it is far ahead, so memory stays bounded.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "updater/digest/Md5.h"

class StreamDigest {
public:
    StreamDigest();
    ~StreamDigest();  // an unfinished digest is dropped
    StreamDigest(const StreamDigest&) = delete;
    StreamDigest& operator=(const StreamDigest&) = delete;

    void Append(const void* data, std::size_t size);
    // Waits for the rest and gives the digest as 32 lower-case hexadecimal digits.
    // Once only.
    std::string FinishHex();

private:
    using Chunk = std::vector<std::uint8_t>;
    static constexpr std::size_t kChunkSize = 64 * 1024;
    static constexpr std::size_t kMaxQueued = 16;

    void HandOver();
    void Run();
    void Stop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_queued;   // full chunks waiting for the digest thread
    std::vector<Chunk> m_spare;   // emptied chunks, reused so a long stream allocates nothing
    bool m_inputEnded = false;

    Chunk m_filling;              // producer only
    Md5 m_md5;                    // digest thread only while it runs
    std::thread m_thread;
};
