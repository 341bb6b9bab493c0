#include "updater/digest/DigestLane.h"

#include <algorithm>
#include <utility>

DigestLane::DigestLane(Consumer consume) : m_consume(std::move(consume))
{
    m_filling.reserve(kChunkSize);
}

DigestLane::~DigestLane() { Stop(); }

void DigestLane::Append(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t taken = std::min(size, kChunkSize - m_filling.size());
        m_filling.insert(m_filling.end(), bytes, bytes + taken);
        bytes += taken;
        size -= taken;
        if (m_filling.size() == kChunkSize)
            HandOver();
    }
}

void DigestLane::Finish()
{
    if (!m_thread.joinable()) {
        // A stream shorter than one chunk never needed a thread: digest it here.
        m_consume(m_filling.data(), m_filling.size());
        m_filling.clear();
        return;
    }
    if (!m_filling.empty())
        HandOver();
    Stop();
}

void DigestLane::HandOver()
{
    // The thread starts with the first full chunk, so a small file costs no thread at all.
    if (!m_thread.joinable())
        m_thread = std::thread(&DigestLane::Run, this);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_queued.size() < kMaxQueued; });
    m_queued.push_back(std::move(m_filling));
    if (m_spare.empty()) {
        m_filling = Chunk();
        m_filling.reserve(kChunkSize);
    } else {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
}

void DigestLane::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_inputEnded = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void DigestLane::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return !m_queued.empty() || m_inputEnded; });
        if (m_queued.empty())
            return;
        Chunk chunk = std::move(m_queued.front());
        m_queued.pop_front();
        lock.unlock();
        m_changed.notify_all();  // the producer may be waiting for room
        m_consume(chunk.data(), chunk.size());
        chunk.clear();
        lock.lock();
        m_spare.push_back(std::move(chunk));
    }
}
