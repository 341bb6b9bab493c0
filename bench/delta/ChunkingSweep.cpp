// The measurement behind the chunk sizes: on the release case of the big-item benchmark (a
// 256 MiB file, 16 changes of 64 KiB, 1 MiB inserted in the middle, 100 KiB removed near the
// end), the index's size and the bytes a run would fetch for each choice of average chunk,
// bounds and digest width. Memory only, no network; prints one line per choice.
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <vector>

#include "updater/delta/ChunkDigest.h"
#include "updater/delta/Chunker.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Fills whole 8-byte words, low byte first; a size that is not a multiple of 8 keeps zeros in its
// tail. A fixed seed gives the same bytes on every run, so the printed choices can be compared.
std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint64_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937_64 random(seed);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t value = random();
        for (int b = 0; b < 8; ++b) bytes[i + b] = std::uint8_t(value >> (8 * b));
    }
    return bytes;
}

std::vector<std::uint8_t> NewRelease(const std::vector<std::uint8_t>& old) {
    std::vector<std::uint8_t> next = old;
    // The first MiB of fresh feeds the 16 changes and the second the insertion, so no new content
    // appears twice.
    const std::vector<std::uint8_t> fresh = RandomBytes(3 * kMiB, 7);
    // Change i lands at (2i + 1) * 8 MiB + 12345 * i: the first at 8 MiB, the last at 248 MiB +
    // 185175. The growing offset keeps the changes off a common alignment. The old file must be
    // large enough to hold the last one.
    for (std::size_t i = 0; i < 16; ++i)  // 16 changes of 64 KiB, spread out
        std::copy(fresh.begin() + i * 64 * 1024, fresh.begin() + (i + 1) * 64 * 1024,
                  next.begin() + (i * 2 + 1) * 8 * kMiB + 12345 * i);
    next.insert(next.begin() + next.size() / 2, fresh.begin() + kMiB, fresh.begin() + 2 * kMiB);
    next.erase(next.end() - 3 * kMiB, next.end() - 3 * kMiB + 100 * 1024);
    return next;
}

struct Chunks {
    std::vector<std::pair<std::size_t, ChunkDigest>> list;  // length, digest
};

Chunks Cut(const std::vector<std::uint8_t>& bytes, const Chunker& chunker, std::size_t width) {
    Chunks chunks;
    ChunkDigester digester(width);
    // The loop ends only because each cut takes at least one byte; a zero length would repeat
    // forever.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = chunker.Cut(bytes.data() + at, bytes.size() - at);
        chunks.list.emplace_back(length, digester.Of(bytes.data() + at, length));
        at += length;
    }
    return chunks;
}

// Size of a length stored 7 bits to the byte: 100 takes 1 byte, 300 takes 2. Three bytes reach
// 2097151, well above the largest maximum tried here, 262144.
std::size_t LengthBytes(std::size_t length) { return length < 128 ? 1 : length < 16384 ? 2 : 3; }

}  // namespace

int main() {
    const std::vector<std::uint8_t> old = RandomBytes(256 * kMiB, 1);
    const std::vector<std::uint8_t> next = NewRelease(old);
    std::printf("avg  min   max   width  chunks  index_KiB  missing_KiB  ranges  fetched_KiB\n");
    for (std::uint32_t bits = 11; bits <= 15; ++bits) {
        for (std::uint32_t minDivisor : {4u, 2u}) {
            // With bits 13 and divisor 4 this gives a minimum of 2048, an average of 8192 and a
            // maximum of 65536.
            const ChunkSizes sizes{(1u << bits) / minDivisor, bits, (1u << bits) * 8};
            const Chunker chunker(sizes);
            const Chunks before = Cut(old, chunker, 32);
            const Chunks after = Cut(next, chunker, 32);
            // Matching uses length and the full 32-byte digest, so the missing bytes are the same
            // for every width printed below.
            std::set<std::pair<std::size_t, ChunkDigest::Bytes>> known;
            for (const auto& [length, digest] : before.list) known.emplace(length, digest.bytes);
            std::size_t missing = 0, ranges = 0, lengthBytes = 0;
            bool inRange = false;
            for (const auto& [length, digest] : after.list) {
                lengthBytes += LengthBytes(length);
                const bool have = known.count({length, digest.bytes}) > 0;
                if (!have) missing += length;
                // Neighbouring missing chunks share one range: missing, missing, known, missing
                // counts as 2.
                if (!have && !inRange) ++ranges;
                inRange = !have;
            }
            for (std::size_t width : {8u, 12u, 16u, 32u}) {
                // Width changes only the index size, so the files need no second cut: 10000 chunks
                // cost 160000 digest bytes at width 16 and 80000 at width 8.
                const std::size_t index = 32 + lengthBytes + after.list.size() * width;
                std::printf("%5u %5u %6u %5zu %7zu %10.1f %12.1f %7zu %12.1f\n", sizes.Average(), sizes.minimum,
                            sizes.maximum, width, after.list.size(), index / 1024.0, missing / 1024.0, ranges,
                            (index + missing) / 1024.0);
            }
        }
    }
}
