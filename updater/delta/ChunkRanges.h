#pragma once
// The chunks still to fetch, as few byte ranges as keep several in flight: neighbouring chunks
// join into one range up to a length, so a long run of new bytes is fetched in parallel parts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "updater/delta/ChunkIndex.h"

struct ChunkRange {
    std::size_t firstChunk = 0;
    std::size_t endChunk = 0;  // one past the last
    std::uint64_t first = 0;   // byte offsets in the new file, both included
    std::uint64_t last = 0;

    std::uint64_t Length() const { return last - first + 1; }
};

namespace ChunkRanges {

// wanted: one flag per chunk of the index.
std::vector<ChunkRange> Plan(const ChunkIndex& index, const std::vector<bool>& wanted, std::uint64_t longest);

}  // namespace ChunkRanges
