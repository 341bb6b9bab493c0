#include "updater/delta/ChunkRanges.h"

namespace ChunkRanges {

std::vector<ChunkRange> Plan(const ChunkIndex& index, const std::vector<bool>& wanted, std::uint64_t longest) {
    std::vector<ChunkRange> ranges;
    const std::vector<IndexedChunk>& chunks = index.Chunks();
    bool open = false;
    for (std::size_t i = 0; i < chunks.size() && i < wanted.size(); ++i) {
        if (!wanted[i]) {
            open = false;
            continue;
        }
        const std::uint64_t end = chunks[i].offset + chunks[i].length - 1;
        if (open && end - ranges.back().first < longest) {
            ranges.back().endChunk = i + 1;
            ranges.back().last = end;
            continue;
        }
        ranges.push_back(ChunkRange{i, i + 1, chunks[i].offset, end});
        open = true;
    }
    return ranges;
}

}  // namespace ChunkRanges
