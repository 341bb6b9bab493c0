#include "updater/delta/ChunkMatcher.h"

#include <algorithm>


ChunkMatcher::ChunkMatcher(const ChunkIndex& index, std::vector<bool> wanted)
    : m_index(index),
      m_wanted(std::move(wanted)),
      m_wantedLength(index.Sizes().maximum + 1),
      m_digester(index.DigestWidth()) {
    const std::vector<IndexedChunk>& chunks = index.Chunks();
    for (std::size_t i = 0; i < chunks.size() && i < m_wanted.size(); ++i) {
        if (!m_wanted[i]) continue;
        m_wantedLength[chunks[i].length] = true;
        m_byKey.emplace_back(chunks[i].digest.Key(), static_cast<std::uint32_t>(i));
    }
    m_wanted.resize(chunks.size());
    std::sort(m_byKey.begin(), m_byKey.end());
}

bool ChunkMatcher::Search(const FileChunks::Reader& seed, const Found& found, const std::function<bool()>& keepGoing) {
    if (m_byKey.empty()) return true;
    const Chunker chunker(m_index.Sizes());
    return FileChunks::Walk(seed, chunker, [&](std::uint64_t, const std::uint8_t* data, std::size_t size) {
        Offer(data, size, found);
        return keepGoing();
    });
}

void ChunkMatcher::Offer(const std::uint8_t* data, std::size_t size, const Found& found) {
    if (size >= m_wantedLength.size() || !m_wantedLength[size]) return;
    const ChunkDigest digest = m_digester.Of(data, size);
    const auto first = std::lower_bound(m_byKey.begin(), m_byKey.end(), std::make_pair(digest.Key(), std::uint32_t{0}));
    for (auto it = first; it != m_byKey.end() && it->first == digest.Key(); ++it) {
        const IndexedChunk& chunk = m_index.Chunks()[it->second];
        if (!m_wanted[it->second] || chunk.length != size || !(chunk.digest == digest)) continue;
        m_wanted[it->second] = false;
        found(it->second, data);
    }
}
