#include "updater/zip/EntryTimes.h"

#include <algorithm>

#include "platform/fs/FileTimes.h"
#include "updater/zip/ZipEntry.h"

namespace {

constexpr uint16_t kExtendedTimestampTag = 0x5455;  // "UT"
constexpr size_t kBlockHeaderSize = 4;              // 2-byte tag, 2-byte data size

uint16_t ReadLittle16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t ReadLittle32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Flags byte, then one 32-bit Unix time per set flag: bit 0 last write, bit 1 last access,
// bit 2 creation. Only times lying wholly inside the block are taken.
void ApplyExtendedTimestamp(std::span<const uint8_t> data, ZipEntry& entry) {
    if (data.empty()) return;
    const uint8_t flags = data[0];
    uint64_t* const targets[3] = {&entry.lastWriteTime, &entry.lastAccessTime, &entry.creationTime};
    size_t offset = 1;
    for (int bit = 0; bit < 3; ++bit) {
        if (!(flags & (1u << bit))) continue;
        if (data.size() - offset < 4) return;
        *targets[bit] = fs::UnixTimeToFileTime(ReadLittle32(data.data() + offset));
        offset += 4;
    }
}

}  // namespace

void FillEntryTimes(ZipEntry& entry, uint32_t dosDateTime, std::span<const uint8_t> field) {
    const fs::FileTime dosTime = fs::DosDateTimeToFileTime(dosDateTime);
    entry.lastAccessTime = entry.creationTime = entry.lastWriteTime = dosTime;

    // Blocks are walked by their declared sizes; a block cut off by the end of the field is read
    // only as far as the field goes.
    size_t next = 0;
    while (field.size() > next && field.size() - next > kBlockHeaderSize) {
        const uint16_t tag = ReadLittle16(field.data() + next);
        const size_t dataSize = ReadLittle16(field.data() + next + 2);
        const size_t dataStart = next + kBlockHeaderSize;
        if (tag == kExtendedTimestampTag) {
            const size_t available = std::min(dataSize, field.size() - dataStart);
            ApplyExtendedTimestamp(field.subspan(dataStart, available), entry);
            return;
        }
        next = dataStart + dataSize;
    }
}
