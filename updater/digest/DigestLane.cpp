#include "updater/digest/DigestLane.h"

#include <algorithm>
#include <utility>

namespace {

// Reading back is local: large reads.
constexpr std::size_t kReadBackSize = 256 * 1024;

}  // namespace

DigestLane::DigestLane(Consumer consume, std::string path) : m_consume(std::move(consume)), m_path(std::move(path)) {}

DigestLane::~DigestLane() { Stop(); }

void DigestLane::StartWith(std::uint64_t length) {
    if (length == 0) return;
    {
        thread::MutexLock lock(m_mutex);
        m_written = std::max(m_written, length);
        m_readingBack = true;  // so that no chunk offered meanwhile waits for this part's digest
    }
    EnsureThread();
    m_changed.notify_all();
}

void DigestLane::Offer(DigestChunk& chunk) {
    EnsureThread();
    {
        thread::MutexLock lock(m_mutex);
        // The lane learns of the bytes only with the chunk (or its absence): a lane that ran dry
        // while the writer waited must not take them for bytes left to the file.
        while (m_queued.size() >= kMaxQueued && !m_readingBack && !m_broken && !m_stopping) m_changed.wait(m_mutex);
        m_written = std::max(m_written, chunk.End());
        // Without room the bytes stay where they are, in the file: the lane reads them back.
        if (m_queued.size() < kMaxQueued && !m_broken && !m_stopping) {
            chunk.holders.fetch_add(1, std::memory_order_relaxed);
            m_queued.push_back(&chunk);
        }
    }
    m_changed.notify_all();
}

void DigestLane::DigestHere(const DigestChunk& chunk) {
    m_consume(chunk.bytes.get(), chunk.size);
    thread::MutexLock lock(m_mutex);
    m_digested = chunk.End();
}

bool DigestLane::Finish(std::uint64_t length) {
    {
        thread::MutexLock lock(m_mutex);
        m_written = std::max(m_written, length);
        m_ended = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
    thread::MutexLock lock(m_mutex);
    return !m_broken && m_digested == length;
}

void DigestLane::EnsureThread() {
    // A file that never fills a chunk costs no thread at all.
    if (!m_thread.joinable()) m_thread = std::thread(&DigestLane::Run, this);
}

void DigestLane::Run() {
    for (;;) {
        const Work work = NextWork();
        if (work.kind == Work::Kind::done) return;
        if (work.kind == Work::Kind::chunk)
            DigestChunkPart(work);
        else
            ReadBack(work);
    }
}

DigestLane::Work DigestLane::NextWork() {
    Work work;
    {
        thread::MutexLock lock(m_mutex);
        for (;;) {
            if (m_stopping || m_broken) break;
            work = TakeWork();
            if (work.kind != Work::Kind::done || m_ended) break;
            m_changed.wait(m_mutex);
        }
    }
    m_changed.notify_all();  // room in the queue, or a lane now behind: a waiting writer goes on
    return work;
}

DigestLane::Work DigestLane::TakeWork() {
    // Chunks whose bytes were read back meanwhile are let go.
    while (!m_queued.empty() && m_queued.front()->End() <= m_digested) {
        m_queued.front()->Release();
        m_queued.pop_front();
    }
    if (!m_queued.empty() && m_queued.front()->offset <= m_digested) {
        DigestChunk* chunk = m_queued.front();
        m_queued.pop_front();
        m_readingBack = false;
        return Work{Work::Kind::chunk, chunk, m_digested, chunk->End()};
    }
    const std::uint64_t onlyOnDisk = m_queued.empty() ? m_written : m_queued.front()->offset;
    if (m_digested < onlyOnDisk) {
        m_readingBack = true;
        return Work{Work::Kind::readBack, nullptr, m_digested,
                    std::min<std::uint64_t>(onlyOnDisk, m_digested + kReadBackSize)};
    }
    return Work{};
}

void DigestLane::DigestChunkPart(const Work& work) {
    const DigestChunk& chunk = *work.chunk;
    m_consume(chunk.bytes.get() + (work.from - chunk.offset), static_cast<std::size_t>(work.to - work.from));
    work.chunk->Release();
    thread::MutexLock lock(m_mutex);
    m_digested = work.to;
}

void DigestLane::ReadBack(const Work& work) {
    const unsigned got = ReadFromFile(work.from, static_cast<unsigned>(work.to - work.from));
    if (got > 0) m_consume(m_readBuffer.get(), got);
    {
        thread::MutexLock lock(m_mutex);
        // Bytes the file was said to hold and does not: this digest can no longer be the file's.
        if (got == 0)
            m_broken = true;
        else
            m_digested = work.from + got;
    }
    if (got == 0) m_changed.notify_all();
}

unsigned DigestLane::ReadFromFile(std::uint64_t from, unsigned size) {
    if (!m_readBuffer) m_readBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBackSize);
    if (!m_reader.IsOpen() && !m_reader.Open(m_path, fs::File::modeRead | fs::File::shareDenyNone)) return 0;
    try {
        if (m_reader.GetPosition() != from) m_reader.Seek(static_cast<std::int64_t>(from), fs::File::begin);
        return m_reader.Read(m_readBuffer.get(), size);
    } catch (const fs::FileException&) {
        return 0;
    }
}

void DigestLane::Stop() {
    {
        thread::MutexLock lock(m_mutex);
        m_stopping = true;
        DropQueued();
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void DigestLane::DropQueued() {
    for (DigestChunk* chunk : m_queued) chunk->Release();
    m_queued.clear();
}
