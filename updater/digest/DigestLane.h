#pragma once
// One digest of a file worked out on a thread of its own while the file is being written.
// The writer offers each chunk it wrote; the lane digests it in place while it keeps up, and
// reads the bytes back from the file where it cannot: the part an earlier run kept, or chunks
// offered while it was busy reading back. So the writer never waits for a lane that is behind,
// a lane never waits while bytes are on the disk, and memory stays bounded however long the
// file. What goes through the digest is the file's bytes, in file order.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/fs/File.h"
#include "platform/thread/Mutex.h"
#include "updater/digest/DigestChunk.h"

class DigestLane {
public:
    using Consumer = std::function<void(const std::uint8_t* data, std::size_t size)>;
    // Chunks a lane may hold before the writer must wait or leave the bytes to the file.
    static constexpr std::size_t kMaxQueued = 4;

    // path: the file being written, read back where the lane is behind.
    DigestLane(Consumer consume, std::string path);
    ~DigestLane();  // an unfinished lane drops what is still queued
    DigestLane(const DigestLane&) = delete;
    DigestLane& operator=(const DigestLane&) = delete;

    // The file's first length bytes are there already: their digest starts at once.
    void StartWith(std::uint64_t length);
    // The chunk was written to the file. The lane holds it if it has room; while it digests
    // from memory and has none, the writer waits for room (a chunk's digest at most).
    void Offer(DigestChunk& chunk);
    // A file whose bytes all lie in one chunk: digested here, no thread needed. Only before
    // anything was offered.
    void DigestHere(const DigestChunk& chunk);
    // The file ends at length; returns once all of it went through the consumer: false when
    // some of it could not be read back. Once only.
    bool Finish(std::uint64_t length);

private:
    struct Work {
        enum class Kind { chunk, readBack, done } kind = Kind::done;
        DigestChunk* chunk = nullptr;
        std::uint64_t from = 0;
        std::uint64_t to = 0;
    };

    void EnsureThread();
    void Run();
    Work NextWork();
    bool HasWork() const QUILLARN_REQUIRES(m_mutex);
    Work TakeWork() QUILLARN_REQUIRES(m_mutex);
    void DigestChunkPart(const Work& work);
    void ReadBack(const Work& work);
    unsigned ReadFromFile(std::uint64_t from, unsigned size);  // 0 when it cannot
    void Stop();
    void DropQueued() QUILLARN_REQUIRES(m_mutex);

    Consumer m_consume;
    const std::string m_path;

    thread::Mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<DigestChunk*> m_queued QUILLARN_GUARDED_BY(m_mutex);
    std::uint64_t m_written QUILLARN_GUARDED_BY(m_mutex) = 0;   // the file's bytes so far
    std::uint64_t m_digested QUILLARN_GUARDED_BY(m_mutex) = 0;  // through the consumer so far
    bool m_readingBack QUILLARN_GUARDED_BY(m_mutex) = false;    // behind: offered chunks may be left
    bool m_ended QUILLARN_GUARDED_BY(m_mutex) = false;
    bool m_stopping QUILLARN_GUARDED_BY(m_mutex) = false;
    bool m_broken QUILLARN_GUARDED_BY(m_mutex) = false;  // a read-back failed

    // The lane's thread only.
    fs::File m_reader;
    std::unique_ptr<std::uint8_t[]> m_readBuffer;
    std::thread m_thread;
};
