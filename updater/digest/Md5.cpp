/*
 * Computes an MD5 digest over input that may arrive in pieces of any size. Update counts the
 * message bits, keeps an incomplete 64-byte block in m_buffer and passes full blocks to Transform,
 * which folds them into the four words of m_state. Final pads the message through Update itself,
 * writes the state out as bytes and resets the object. The fill of m_buffer is not stored but
 * derived from the bit count, so the two must change together. Nothing here locks, so calls on one
 * object must not overlap.
 */
#include "updater/digest/Md5.h"

#include <cstring>

namespace {

// n must lie between 1 and 31: with 0 the right shift would be by 32 bits, which is undefined for
// a 32-bit value. The steps below pass 4 to 23.
inline std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Built from single bytes, so the result does not depend on the machine's byte order and p needs
// no alignment; Update hands Transform pointers straight into the caller's data. Bytes 01 02 00 00
// give 0x00000201.
inline std::uint32_t LoadLittleEndian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void StoreLittleEndian(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// The four round functions, each written so that as little as possible waits for b,
// the value the step before has just produced: the steps form one long dependency
// chain, so that chain's length is the digest's speed.
inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ (y ^ z); }
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

template <std::uint32_t (*Round)(std::uint32_t, std::uint32_t, std::uint32_t)>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                 std::uint32_t t) {
    // The part of the sum that does not need b. Unsigned addition wraps modulo 2^32, so this
    // grouping leaves the result unchanged.
    const std::uint32_t early = a + x + t;
    a = b + RotateLeft(early + Round(b, c, d), s);
}

// G = (b & d) | (c & ~d); the two halves share no bit, so they may be added, and the
// half without b goes in before b is known.
inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int s,
                  std::uint32_t t) {
    const std::uint32_t early = a + x + t + (c & ~d);
    a = b + RotateLeft(early + (b & d), s);
}

}  // namespace

Md5::Md5() { Reset(); }

void Md5::Reset() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    // A zero count also marks m_buffer as empty, so no digest depends on the bytes cleared below.
    m_count[0] = m_count[1] = 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
}

void Md5::Update(const void* data, std::size_t size) {
    if (size == 0) return;  // an empty buffer may come with no pointer at all
    const auto* input = static_cast<const std::uint8_t*>(data);
    // Bytes waiting in m_buffer, read before the count grows: bits / 8 modulo 64. After 70 bytes
    // the count is 560 and used is 6.
    std::size_t used = (m_count[0] >> 3) & 0x3F;

    // The two words are joined so that a carry out of the low one reaches the high one; the total
    // wraps at 2^64 bits.
    const std::uint64_t bits = (std::uint64_t(m_count[1]) << 32 | m_count[0]) + (std::uint64_t(size) << 3);
    m_count[0] = std::uint32_t(bits);
    m_count[1] = std::uint32_t(bits >> 32);

    // A block already begun must be completed first, since bytes are digested in order. With used
    // at 6, 58 more bytes complete it; a shorter input is only stored.
    if (used != 0) {
        const std::size_t room = 64 - used;
        if (size < room) {
            std::memcpy(m_buffer + used, input, size);
            return;
        }
        std::memcpy(m_buffer + used, input, room);
        Transform(m_buffer);
        input += room;
        size -= room;
    }
    // Full blocks are digested where they lie, without a copy. At most 63 bytes are left over, and
    // they start a new block at the front of m_buffer.
    for (; size >= 64; input += 64, size -= 64) Transform(input);
    std::memcpy(m_buffer, input, size);
}

Md5::Digest Md5::Final() {
    std::uint8_t length[8];
    // Saved before the padding goes in, because Update counts padding bytes as message bits too.
    StoreLittleEndian(length, m_count[0]);
    StoreLittleEndian(length + 4, m_count[1]);

    static const std::uint8_t padding[64] = {0x80};
    const std::size_t used = (m_count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving 8 for the length. At least the 0x80 byte is always
    // added: used 55 takes 1 byte, while used 56 takes 64, the whole array, and spills into
    // another block.
    Update(padding, used < 56 ? 56 - used : 120 - used);
    // These 8 bytes complete the block, so the last Transform runs inside this call and m_state is
    // final after it.
    Update(length, 8);

    Digest digest;
    for (int i = 0; i < 4; ++i) StoreLittleEndian(digest.data() + 4 * i, m_state[i]);
    Reset();
    return digest;
}

std::string Md5::ToHex(const Digest& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    return text;
}

std::string Md5::HexOf(const void* data, std::size_t size) {
    Md5 md5;
    md5.Update(data, size);
    return ToHex(md5.Final());
}

// Reads exactly 64 bytes from block.
void Md5::Transform(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);

    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

    // Each step overwrites its first argument, and the next step takes that result as its b, so
    // the names rotate and are back in place after four steps. This round takes the words in
    // order; the later rounds step through them by 5, 3 and 7 modulo 16, so every word is used
    // once a round.
    Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    Step<F>(c, d, a, b, x[2], 17, 0x242070db);
    Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    StepG(a, b, c, d, x[1], 5, 0xf61e2562);
    StepG(d, a, b, c, x[6], 9, 0xc040b340);
    StepG(c, d, a, b, x[11], 14, 0x265e5a51);
    StepG(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    StepG(a, b, c, d, x[5], 5, 0xd62f105d);
    StepG(d, a, b, c, x[10], 9, 0x02441453);
    StepG(c, d, a, b, x[15], 14, 0xd8a1e681);
    StepG(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    StepG(a, b, c, d, x[9], 5, 0x21e1cde6);
    StepG(d, a, b, c, x[14], 9, 0xc33707d6);
    StepG(c, d, a, b, x[3], 14, 0xf4d50d87);
    StepG(b, c, d, a, x[8], 20, 0x455a14ed);
    StepG(a, b, c, d, x[13], 5, 0xa9e3e905);
    StepG(d, a, b, c, x[2], 9, 0xfcefa3f8);
    StepG(c, d, a, b, x[7], 14, 0x676f02d9);
    StepG(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    // Adding to the words from before the block, rather than replacing them, chains this block to
    // all earlier ones.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}
