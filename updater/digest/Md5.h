#pragma once
// MD5 message digest (RFC 1321), the updater's own implementation: the digest text
// identifies every item and package version the updater handles.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Md5 {
public:
    using Digest = std::array<std::uint8_t, 16>;

    Md5();
    void Update(const void* data, std::size_t size);
    // Finishes the digest; the object starts afresh afterwards.
    Digest Final();

    // 32 lower-case hexadecimal digits, bytes in output order, high nibble first.
    static std::string ToHex(const Digest& digest);
    static std::string HexOf(const void* data, std::size_t size);

private:
    void Reset();
    void Transform(const std::uint8_t* block);

    std::uint32_t m_state[4];
    std::uint32_t m_count[2];  // message length in bits: low word, high word
    std::uint8_t m_buffer[64];
};
