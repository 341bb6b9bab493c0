#pragma once
// A first-in first-out store of bytes in one fixed block used round and round, so that bytes
// are copied once on the way in and once on the way out, never moved inside. It grows (once,
// rarely) only when more must be kept than it holds.
#include <cstddef>
#include <memory>

namespace net::detail {

class ByteRing {
public:
    explicit ByteRing(std::size_t capacity);

    std::size_t Size() const { return m_size; }
    void Push(const char* data, std::size_t size);
    // Takes up to size bytes, oldest first; returns how many.
    std::size_t Pop(char* out, std::size_t size);

private:
    void Grow(std::size_t atLeast);

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_capacity;
    std::size_t m_start = 0;  // the oldest byte
    std::size_t m_size = 0;
};

}  // namespace net::detail
