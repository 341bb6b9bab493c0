#pragma once
// The sizes of an entry as its central record gives them. A size too large for its 32-bit field
// (or written so by a tool that always uses the large form) holds 0xFFFFFFFF there, and the true
// value sits in the record's Zip64 extra block. The zip library we build on reads that block only
// where its unsigned long is 32 bits wide, so the reader completes the sizes itself.
#include <cstdint>
#include <span>

struct EntrySizes {
    uint64_t compressed = 0;
    uint64_t uncompressed = 0;
};

// Replaces each size that holds the 0xFFFFFFFF marker by its value from the Zip64 block of the
// central extra field (fields in the order uncompressed, compressed); a size whose value the block
// does not carry stays as it is. True when a size was replaced.
bool CompleteZip64Sizes(EntrySizes& sizes, std::span<const uint8_t> centralExtraField);
