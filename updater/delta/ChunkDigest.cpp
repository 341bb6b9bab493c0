#include "updater/delta/ChunkDigest.h"

#include <string>

namespace {

std::uint8_t HexValue(char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10); }

}  // namespace

ChunkDigest ChunkDigester::Of(const std::uint8_t* data, std::size_t size) {
    m_sha256.Update(data, size);
    const std::string hex = m_sha256.FinishHex();
    ChunkDigest digest;
    for (std::size_t i = 0; i < m_width && 2 * i + 1 < hex.size(); ++i)
        digest.bytes[i] = static_cast<std::uint8_t>(HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1]));
    return digest;
}
