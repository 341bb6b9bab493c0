#pragma once
// The bounds of content-defined chunks: no cut before minimum bytes, cuts made likelier past
// the average, a forced cut at the maximum. The release tool chooses them and writes them into
// the index, so the updater cuts its old copy exactly where the release cut the new file.
#include <cstdint>

struct ChunkSizes {
    std::uint32_t minimum = 2 * 1024;
    std::uint32_t averageBits = 13;  // the average is 2^averageBits bytes
    std::uint32_t maximum = 64 * 1024;

    std::uint32_t Average() const { return std::uint32_t{1} << averageBits; }
    // What the index reader accepts: a minimum of at least 64 bytes (the window of the rolling
    // hash), min < average < max, a maximum of at most 1 MiB (a chunk is held whole in memory).
    bool Valid() const;

    bool operator==(const ChunkSizes&) const = default;
};
