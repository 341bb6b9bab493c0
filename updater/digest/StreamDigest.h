#pragma once
// The MD5 of a byte stream, worked out on a thread of its own while the stream is
// still arriving: a download no longer pays for the digest after its last block, and
// on two cores the receiving and the digest run side by side. The producer copies
// into chunks and waits only when it is far ahead, so memory stays bounded.
// A SHA-256 may be asked for beside it; it is worked out on the producer's side, on
// bytes that are still in the cache, so neither digest waits for the other.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/crypto/Sha256.h"
#include "updater/digest/Md5.h"

class StreamDigest {
public:
    explicit StreamDigest(bool withSha256 = false);
    ~StreamDigest();  // an unfinished digest is dropped
    StreamDigest(const StreamDigest&) = delete;
    StreamDigest& operator=(const StreamDigest&) = delete;

    void Append(const void* data, std::size_t size);
    // Waits for the rest and gives the digest as 32 lower-case hexadecimal digits.
    // Once only.
    std::string FinishHex();
    // After FinishHex: the SHA-256 as 64 lower-case hexadecimal digits; empty when none
    // was asked for.
    std::string Sha256Hex() const { return m_sha256Hex; }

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
    std::unique_ptr<crypto::Sha256> m_sha256;  // producer only; null when not asked for
    std::string m_sha256Hex;
    Md5 m_md5;                    // digest thread only while it runs
    std::thread m_thread;
};
