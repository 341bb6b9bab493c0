#pragma once
// The 8-byte header of Companion.DAT: two format bytes (00 01), the record size as 16 bits
// and the total file length as 32 bits, both little-endian.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace companion {

class CompanionFileHeader {
public:
    static constexpr size_t kSize = 8;
    using Bytes = uint8_t[kSize];

    static CompanionFileHeader Decode(const Bytes& bytes);
    // The header Save writes for count records of 172 bytes; none when the file would not
    // fit the 32-bit length field.
    static std::optional<CompanionFileHeader> ForRecords(size_t count);
    void Encode(Bytes& bytes) const;

    // Whether a file of fileLength bytes with this header can be read: known format, a
    // length field that matches the file, a non-zero record size dividing the records, and
    // records that take at most 2 * fileLength + kListAllowance bytes once held in the list.
    bool Accepts(uint64_t fileLength) const;
    static constexpr uint64_t kListAllowance = 1024 * 1024;
    uint32_t RecordCount() const;
    uint16_t RecordSize() const { return m_recordSize; }
    uint32_t TotalLength() const { return m_totalLength; }

private:
    uint8_t m_format0 = 0x00;  // never examined on reading
    uint8_t m_format1 = 0x01;
    uint16_t m_recordSize = 0;
    uint32_t m_totalLength = 0;
};

}  // namespace companion
