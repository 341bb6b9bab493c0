#include "updater/zip/EntryName.h"

#include <zlib.h>

#include "platform/text/Text.h"

namespace {

constexpr uint16_t kUnicodePathTag = 0x7075;
constexpr uint8_t kUnicodePathVersion = 1;
constexpr size_t kBlockHeaderSize = 4;
constexpr size_t kUnicodePathHeaderSize = 5;  // version, checksum of the stored name

uint32_t Little(const uint8_t* p, size_t bytes) {
    uint32_t value = 0;
    for (size_t i = bytes; i > 0; --i) value = value << 8 | p[i - 1];
    return value;
}

// The UTF-8 name of a Unicode path field that belongs to the stored name. A field made for
// another name (the stored name was changed by a tool that kept the field) does not count.
std::optional<std::string_view> UnicodePath(std::string_view stored, std::span<const uint8_t> field) {
    size_t next = 0;
    while (field.size() - next >= kBlockHeaderSize) {
        const uint16_t tag = static_cast<uint16_t>(Little(field.data() + next, 2));
        const size_t size = Little(field.data() + next + 2, 2);
        const size_t start = next + kBlockHeaderSize;
        if (size > field.size() - start) return std::nullopt;
        next = start + size;
        if (tag != kUnicodePathTag) continue;
        const uint8_t* data = field.data() + start;
        if (size < kUnicodePathHeaderSize || data[0] != kUnicodePathVersion) return std::nullopt;
        const uint32_t storedCrc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())));
        if (Little(data + 1, 4) != storedCrc) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(data + kUnicodePathHeaderSize),
                                size - kUnicodePathHeaderSize);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> EntryNameText(std::string_view stored, uint32_t generalFlags,
                                         std::span<const uint8_t> centralExtraField) {
    if (const std::optional<std::string_view> unicode = UnicodePath(stored, centralExtraField))
        return text::FromUtf8Strict(*unicode);
    if (generalFlags & kZipUtf8NameFlag) return text::FromUtf8Strict(stored);
    return std::string(stored);
}
