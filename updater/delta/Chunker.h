#pragma once
// Content-defined chunk boundaries (a gear rolling hash with normalised chunking): a cut is made
// where the hash of the last 64 bytes has enough zero bits, so the cuts depend on the bytes
// around them and not on their offsets. An insertion or a removal moves no cut further on than
// the next chunk or two; the chunks behind it keep their bytes and digests.
#include <cstddef>
#include <cstdint>

#include "updater/delta/ChunkSizes.h"

class Chunker {
public:
    explicit Chunker(ChunkSizes sizes);

    // The length of the chunk that starts at data, given the available bytes behind it
    // (at least the maximum chunk, or all that is left of the file). Never 0 for size > 0.
    std::size_t Cut(const std::uint8_t* data, std::size_t size) const;

    const ChunkSizes& Sizes() const { return m_sizes; }

private:
    ChunkSizes m_sizes;
    std::uint64_t m_strictMask;  // before the average: more zero bits asked for
    std::uint64_t m_looseMask;   // past it: fewer
};
