/*
 * Implements the ring with a start index and a size; the write position is derived from both, so
 * each copy splits into at most two pieces at the block's end. Push grows the block before it
 * copies, and Grow uses Pop to lay the old bytes out in order.
 */
#include "platform/net/curl/ByteRing.h"

#include <algorithm>
#include <cstring>

namespace net::detail {

ByteRing::ByteRing(std::size_t capacity)
    : m_bytes(std::make_unique_for_overwrite<char[]>(capacity)), m_capacity(capacity) {}

void ByteRing::Push(const char* data, std::size_t size) {
    if (m_size + size > m_capacity) Grow(m_size + size);
    const std::size_t end = (m_start + m_size) % m_capacity;
    // With capacity 8, start 6 and size 1, pushing 3 bytes puts one at index 7 and two at index 0.
    const std::size_t first = std::min(size, m_capacity - end);
    std::memcpy(m_bytes.get() + end, data, first);
    std::memcpy(m_bytes.get(), data + first, size - first);
    m_size += size;
}

std::size_t ByteRing::Pop(char* out, std::size_t size) {
    size = std::min(size, m_size);
    const std::size_t first = std::min(size, m_capacity - m_start);
    std::memcpy(out, m_bytes.get() + m_start, first);
    std::memcpy(out + first, m_bytes.get(), size - first);
    m_start = (m_start + size) % m_capacity;
    m_size -= size;
    if (m_size == 0) m_start = 0;  // the next bytes go in one piece
    return size;
}

void ByteRing::Grow(std::size_t atLeast) {
    const std::size_t capacity = std::max(atLeast, 2 * m_capacity);
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    const std::size_t size = m_size;
    // Pop zeroes m_size, hence the copy taken above.
    Pop(bytes.get(), size);
    m_bytes = std::move(bytes);
    m_capacity = capacity;
    m_start = 0;
    m_size = size;
}

}  // namespace net::detail
