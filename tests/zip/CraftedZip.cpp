/*
 * Builds a zip archive in memory in one pass: each entry's local header, name and data go to the
 * output, while its central record collects in a second buffer that is appended before the end
 * record. Fields carry no labels, so the order and width of the Put calls are the format.
 */
#include "tests/zip/CraftedZip.h"

#include <zlib.h>

namespace ziptest {

namespace {

// Month and day sit in the upper half because the time comes first when the four bytes are written
// low byte first.
constexpr uint32_t kDosDate = (1u << 5 | 1u) << 16;  // 1980-01-01 00:00

// Writes the low byte first: 0x04034b50 in 4 bytes gives 50 4B 03 04.
void Put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t CrcOf(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The fields the local header and the central record share, from "version needed" on.
void PutCommon(std::string& out, const CraftedEntry& e) {
    Put(out, 20, 2);  // version needed
    Put(out, e.flags, 2);
    Put(out, 0, 2);  // stored
    Put(out, kDosDate, 4);
    Put(out, CrcOf(e.data), 4);
    Put(out, static_cast<uint32_t>(e.data.size()), 4);
    Put(out, static_cast<uint32_t>(e.data.size()), 4);
    // Stops at the name length, since the extra field length that follows differs between the two
    // records.
    Put(out, static_cast<uint32_t>(e.name.size()), 2);
}

}  // namespace

std::string CraftArchive(const std::vector<CraftedEntry>& entries) {
    std::string out, central;
    for (const CraftedEntry& e : entries) {
        // Taken before the signature is written, as the central record must point at the start of
        // the local header.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        Put(out, 0x04034b50, 4);
        PutCommon(out, e);
        Put(out, 0, 2);  // no local extra field
        out += e.name + e.data;

        Put(central, 0x02014b50, 4);
        Put(central, 20, 2);  // made by MS-DOS, 2.0
        PutCommon(central, e);
        Put(central, static_cast<uint32_t>(e.centralExtra.size()), 2);
        Put(central, 0, 2);  // comment
        Put(central, 0, 2);  // disk
        Put(central, 0, 2);  // internal attributes
        Put(central, !e.name.empty() && e.name.back() == '/' ? 0x10 : 0x20, 4);
        Put(central, offset, 4);
        central += e.name + e.centralExtra;
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put(out, 0x06054b50, 4);
    // Two 2-byte disk numbers, both zero, written as one value.
    Put(out, 0, 4);
    Put(out, static_cast<uint32_t>(entries.size()), 2);
    Put(out, static_cast<uint32_t>(entries.size()), 2);
    Put(out, static_cast<uint32_t>(central.size()), 4);
    Put(out, centralOffset, 4);
    Put(out, 0, 2);
    return out;
}

std::string UnicodePathField(const std::string& storedName, const std::string& utf8) {
    std::string block;
    Put(block, 0x7075, 2);
    // The 5 counts the version byte and the 4-byte checksum, so a 6-byte name gives 11.
    Put(block, static_cast<uint32_t>(5 + utf8.size()), 2);
    block.push_back('\x01');
    Put(block, CrcOf(storedName), 4);
    return block + utf8;
}

}  // namespace ziptest
