#include "updater/delta/ChunkSizes.h"

bool ChunkSizes::Valid() const {
    constexpr std::uint32_t kWindow = 64;
    constexpr std::uint32_t kLargest = 1024 * 1024;
    if (averageBits < 8 || averageBits > 19) return false;
    return minimum >= kWindow && minimum < Average() && Average() < maximum && maximum <= kLargest;
}
