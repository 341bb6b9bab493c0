#include "updater/delta/ChunkMatcher.h"

#include <algorithm>

ChunkMatcher::ChunkMatcher(const ChunkIndex& index, const std::vector<bool>& wanted)
    : m_index(index), m_wantedLength(index.Sizes().maximum + 1) {
    const std::vector<IndexedChunk>& chunks = index.Chunks();
    for (std::size_t i = 0; i < chunks.size() && i < wanted.size(); ++i) {
        if (!wanted[i]) continue;
        m_wantedLength[chunks[i].length] = true;
        m_byKey.emplace_back(chunks[i].digest.Key(), static_cast<std::uint32_t>(i));
    }
    std::sort(m_byKey.begin(), m_byKey.end());
}

std::vector<ChunkMatcher::Match> ChunkMatcher::Search(const FileChunks::Reader& seed, std::uint64_t start,
                                                      const std::function<bool()>& keepGoing) const {
    std::vector<Match> matches;
    if (m_byKey.empty()) return matches;
    ChunkDigester digester(m_index.DigestWidth());
    FileChunks::Walk(seed, Chunker(m_index.Sizes()),
                     [&](std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
                         Offer(data, size, start + offset, digester, matches);
                         return keepGoing();
                     });
    return matches;
}

void ChunkMatcher::Offer(const std::uint8_t* data, std::size_t size, std::uint64_t offset, ChunkDigester& digester,
                         std::vector<Match>& matches) const {
    if (size >= m_wantedLength.size() || !m_wantedLength[size]) return;
    const ChunkDigest digest = digester.Of(data, size);
    const auto first = std::lower_bound(m_byKey.begin(), m_byKey.end(), std::make_pair(digest.Key(), std::uint32_t{0}));
    for (auto it = first; it != m_byKey.end() && it->first == digest.Key(); ++it) {
        const IndexedChunk& chunk = m_index.Chunks()[it->second];
        if (chunk.length == size && chunk.digest == digest) matches.push_back(Match{it->second, offset});
    }
}
