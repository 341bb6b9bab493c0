#pragma once
// A chunk's strong digest: the first bytes of its SHA-256 (the index says how many). It names a
// chunk when the old copy is searched and checks a fetched chunk before it is written; the
// whole file's MD5 and full SHA-256 are the proof at the end, so a shortened digest can cost a
// fallback at worst, never a wrong file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/crypto/Sha256.h"

struct ChunkDigest {
    static constexpr std::size_t kLongest = 32;
    using Bytes = std::array<std::uint8_t, kLongest>;
    Bytes bytes{};  // past the index's width: zero

    bool operator==(const ChunkDigest&) const = default;
    // The first 8 bytes as a number: spread evenly, they key the lookup of the old copy's chunks.
    std::uint64_t Key() const {
        std::uint64_t key = 0;
        std::memcpy(&key, bytes.data(), sizeof key);
        return key;
    }
};

// Digests chunk after chunk with one SHA-256 state.
class ChunkDigester {
public:
    explicit ChunkDigester(std::size_t width) : m_width(width) {}
    ChunkDigest Of(const std::uint8_t* data, std::size_t size);

private:
    std::size_t m_width;
    crypto::Sha256 m_sha256;
};
