#pragma once
// The index the release tool writes beside a big item: the new file as content-defined chunks,
// each with its length and strong digest, and the chunk sizes it was cut with.
//
// Format (numbers little-endian):
//   "QLNCHIDX"  u8 version (1)  u8 digest width (8..32)  u8 average bits  u8 0
//   u32 minimum chunk  u32 maximum chunk  u64 file size  u32 chunk count
//   per chunk: its length as a LEB128 number (1..maximum), then its digest (width bytes)
// A chunk's offset is the sum of the lengths before it, so chunks can neither overlap nor leave
// gaps. The reader takes its input as hostile: every count is checked against the bytes that
// are really there before anything is reserved, and any fault refuses the whole index.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/delta/ChunkDigest.h"
#include "updater/delta/ChunkSizes.h"

struct IndexedChunk {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    ChunkDigest digest;
};

class ChunkIndex {
public:
    static constexpr std::uint8_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 32;

    ChunkIndex(ChunkSizes sizes, std::size_t digestWidth, std::uint64_t fileSize, std::vector<IndexedChunk> chunks);

    // nullopt, with the reason in problem, for anything but a whole, consistent index.
    static std::optional<ChunkIndex> Parse(std::string_view bytes, std::string& problem);
    std::string Serialize() const;

    // The most bytes the updater reads of an index for a file of this size: 64 KiB, or 1/32 of
    // the file (the release tool's indexes take about 1/900). A longer one would save too little
    // to be worth reading, and a site that sends one is not held in memory for it: refused as
    // soon as it passes the bound.
    static std::uint64_t LargestFor(std::uint64_t fileSize);

    const ChunkSizes& Sizes() const { return m_sizes; }
    std::size_t DigestWidth() const { return m_digestWidth; }
    std::uint64_t FileSize() const { return m_fileSize; }
    const std::vector<IndexedChunk>& Chunks() const { return m_chunks; }

private:
    ChunkSizes m_sizes;
    std::size_t m_digestWidth;
    std::uint64_t m_fileSize;
    std::vector<IndexedChunk> m_chunks;
};
