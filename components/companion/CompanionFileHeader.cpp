#include "components/companion/CompanionFileHeader.h"

#include <limits>

#include "ComponentApi/CompanionRecord.h"

namespace companion {

CompanionFileHeader CompanionFileHeader::Decode(const Bytes& bytes) {
    CompanionFileHeader header;
    header.m_format0 = bytes[0];
    header.m_format1 = bytes[1];
    header.m_recordSize = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    header.m_totalLength = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                           static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    return header;
}

std::optional<CompanionFileHeader> CompanionFileHeader::ForRecords(size_t count) {
    constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
    if (count > (kLimit - kSize) / sizeof(CompanionRecord)) {
        return std::nullopt;
    }
    CompanionFileHeader header;
    header.m_recordSize = sizeof(CompanionRecord);
    header.m_totalLength = static_cast<uint32_t>(kSize + count * sizeof(CompanionRecord));
    return header;
}

void CompanionFileHeader::Encode(Bytes& bytes) const {
    bytes[0] = m_format0;
    bytes[1] = m_format1;
    bytes[2] = static_cast<uint8_t>(m_recordSize);
    bytes[3] = static_cast<uint8_t>(m_recordSize >> 8);
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<uint8_t>(m_totalLength >> (8 * i));
    }
}

bool CompanionFileHeader::Accepts(uint64_t fileLength) const {
    if (m_format1 != 0x01 || m_totalLength != fileLength || m_totalLength < kSize) {
        return false;
    }
    // A zero record size cannot describe any record; refusing it also keeps the
    // whole-multiple test below from dividing by zero.
    if (m_recordSize == 0 || (m_totalLength - kSize) % m_recordSize != 0) {
        return false;
    }
    // Every record is held as a whole 172-byte record however short it is in the file: tiny
    // records would let a small file claim a huge list. The list may take at most twice the
    // file's length plus 1 MiB, which every record size from 86 bytes up always meets, and
    // shorter ones meet for lists of thousands of records.
    const uint64_t listBytes = uint64_t{RecordCount()} * sizeof(CompanionRecord);
    return listBytes <= 2 * fileLength + kListAllowance;
}

uint32_t CompanionFileHeader::RecordCount() const {
    return m_recordSize == 0 ? 0 : (m_totalLength - static_cast<uint32_t>(kSize)) / m_recordSize;
}

}  // namespace companion
