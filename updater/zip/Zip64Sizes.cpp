/*
 * Replaces sizes marked 0xFFFFFFFF with the 64-bit values from an entry's central extra field. It
 * returns early unless a size is marked, then finds the Zip64 block and takes the values in order.
 * Both steps check the bytes left before each read.
 */
#include "updater/zip/Zip64Sizes.h"

#include <algorithm>

namespace {

constexpr uint16_t kZip64Tag = 0x0001;
constexpr uint64_t kMarker = 0xFFFFFFFFu;
constexpr size_t kBlockHeaderSize = 4;  // 2-byte tag, 2-byte data size

uint16_t ReadLittle16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint64_t ReadLittle64(const uint8_t* p) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// The data of the first Zip64 block, cut to what the field really holds; empty when there is none.
std::span<const uint8_t> FindZip64Block(std::span<const uint8_t> field) {
    size_t next = 0;
    while (field.size() - next >= kBlockHeaderSize) {
        const uint16_t tag = ReadLittle16(field.data() + next);
        const size_t size = ReadLittle16(field.data() + next + 2);
        const size_t start = next + kBlockHeaderSize;
        // Cutting the size to the field keeps next at or below field.size(), so the unsigned
        // subtraction in the loop condition cannot wrap.
        const size_t available = std::min(size, field.size() - start);
        if (tag == kZip64Tag) return field.subspan(start, available);
        next = start + available;
    }
    return {};
}

}  // namespace

bool CompleteZip64Sizes(EntrySizes& sizes, std::span<const uint8_t> centralExtraField) {
    if (sizes.uncompressed != kMarker && sizes.compressed != kMarker) return false;
    const std::span<const uint8_t> block = FindZip64Block(centralExtraField);
    size_t offset = 0;
    bool replaced = false;
    for (uint64_t* size : {&sizes.uncompressed, &sizes.compressed}) {
        // An unmarked size takes up no room in the block: if only compressed is marked, its value
        // is read at offset 0.
        if (*size != kMarker) continue;
        if (block.size() - offset < 8) break;
        *size = ReadLittle64(block.data() + offset);
        offset += 8;
        replaced = true;
    }
    return replaced;
}
