#pragma once
// A run of bytes just written to a file, lent to the digest lanes so that they need not copy
// it: the writer fills it again only once no lane holds it any more.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

struct DigestChunk {
    explicit DigestChunk(std::size_t capacity)
        : bytes(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), capacity(capacity) {}

    std::unique_ptr<std::uint8_t[]> bytes;
    const std::size_t capacity;
    std::size_t size = 0;      // bytes filled
    std::uint64_t offset = 0;  // of bytes[0] in the file
    // Lanes that took the chunk and have not let it go: released by a lane's thread,
    // checked by the writer before it fills the chunk again.
    std::atomic<int> holders{0};

    std::uint64_t End() const { return offset + size; }
    bool IsFree() const { return holders.load(std::memory_order_acquire) == 0; }
    void Release() { holders.fetch_sub(1, std::memory_order_acq_rel); }
};
