// A picture whose header declares far more pixels than the file holds must be refused before
// anything of the declared size is allocated: a few bytes from outside must not cost hundreds of
// MiB. This executable watches the largest single allocation (operator new is replaced here, for
// this executable only).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/gfx/ImageCodec.h"

// The replacement pairs malloc with free on purpose; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<size_t> g_largest{0};
}  // namespace

void* operator new(size_t size) {
    size_t seen = g_largest.load();
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {}
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// File header, information header, and one byte where the pixels should begin.
std::vector<uint8_t> HeaderOnlyBmp(int width, int height, int bitCount) {
    std::vector<uint8_t> bytes(55, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, uint32_t(bytes.size()));
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, uint32_t(width));
    Put32(bytes, 22, uint32_t(height));
    bytes[26] = 1;
    bytes[28] = uint8_t(bitCount);
    return bytes;
}

TEST(ImageCodecAllocation, MissingPixelDataIsFoundBeforeThePictureIsAllocated) {
    struct Case {
        int width, height, bitCount;
    } cases[] = {{9000, 9000, 24}, {9000, -9000, 32}, {32767, 32767, 1}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = HeaderOnlyBmp(c.width, c.height, c.bitCount);
        g_largest = 0;
        EXPECT_FALSE(gfx::ReadBmp(bytes)) << c.width << "x" << c.height;
        EXPECT_LT(g_largest.load(), size_t(64 * 1024)) << c.width << "x" << c.height << " at " << c.bitCount;
    }
}

}  // namespace
