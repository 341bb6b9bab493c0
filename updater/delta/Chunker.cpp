#include "updater/delta/Chunker.h"

#include <algorithm>
#include <array>

namespace {

// The gear table: fixed pseudo-random values (splitmix64), so every build cuts alike.
constexpr std::array<std::uint64_t, 256> MakeGear() {
    std::array<std::uint64_t, 256> table{};
    std::uint64_t state = 0x51756c6c61726e31ULL;
    for (std::uint64_t& value : table) {
        state += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        value = z ^ (z >> 31);
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> kGear = MakeGear();

// The top bits of the hash: with a shift-and-add hash they are the ones that depend on the
// whole window, the low bits only on the last few bytes.
constexpr std::uint64_t TopBits(std::uint32_t count) { return count == 0 ? 0 : ~std::uint64_t{0} << (64 - count); }

}  // namespace

Chunker::Chunker(ChunkSizes sizes)
    : m_sizes(sizes), m_strictMask(TopBits(sizes.averageBits + 2)), m_looseMask(TopBits(sizes.averageBits - 2)) {}

std::size_t Chunker::Cut(const std::uint8_t* data, std::size_t size) const {
    if (size <= m_sizes.minimum) return size;
    const std::size_t end = std::min<std::size_t>(size, m_sizes.maximum);
    const std::size_t normal = std::min<std::size_t>(end, m_sizes.Average());
    std::uint64_t hash = 0;
    std::size_t i = m_sizes.minimum;
    for (; i < normal; ++i) {
        hash = (hash << 1) + kGear[data[i]];
        if ((hash & m_strictMask) == 0) return i + 1;
    }
    for (; i < end; ++i) {
        hash = (hash << 1) + kGear[data[i]];
        if ((hash & m_looseMask) == 0) return i + 1;
    }
    return end;
}
