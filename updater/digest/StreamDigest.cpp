#include "updater/digest/StreamDigest.h"

#include <algorithm>
#include <utility>

StreamDigest::StreamDigest(bool withSha256)
{
    if (withSha256)
        m_sha256 = std::make_unique<crypto::Sha256>();
    m_filling.reserve(kChunkSize);
    m_thread = std::thread(&StreamDigest::Run, this);
}

StreamDigest::~StreamDigest() { Stop(); }

void StreamDigest::Append(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (m_sha256)
        m_sha256->Update(bytes, size);
    while (size > 0) {
        const std::size_t taken = std::min(size, kChunkSize - m_filling.size());
        m_filling.insert(m_filling.end(), bytes, bytes + taken);
        bytes += taken;
        size -= taken;
        if (m_filling.size() == kChunkSize)
            HandOver();
    }
}

void StreamDigest::HandOver()
{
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

std::string StreamDigest::FinishHex()
{
    if (!m_filling.empty())
        HandOver();
    Stop();
    if (m_sha256)
        m_sha256Hex = m_sha256->FinishHex();
    return Md5::ToHex(m_md5.Final());
}

void StreamDigest::Stop()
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

void StreamDigest::Run()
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
        m_md5.Update(chunk.data(), chunk.size());
        chunk.clear();
        lock.lock();
        m_spare.push_back(std::move(chunk));
    }
}
