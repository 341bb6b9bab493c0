#pragma once
// The chunk index a manifest names for a big plain item: where it lies on the site and the
// SHA-256 that the signed manifest vouches for. Empty name: the item has none and is fetched whole.
#include <cstdint>
#include <string>

struct ChunkIndexRef {
    std::string name;            // relative to the site's base address, code page 936
    std::string sha256;          // 64 lower-case hexadecimal digits
    std::uint32_t itemSize = 0;  // the manifest's size of the item the index describes

    bool Named() const { return !name.empty(); }
};
