// The digest worked out beside a stream must equal the digest of the whole at once,
// however the stream is cut, including cuts on and around the chunk seams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/crypto/Sha256.h"
#include "updater/digest/Md5.h"
#include "updater/digest/StreamDigest.h"

namespace {

// The size is also the seed, so a given size gives the same bytes on each run.
std::vector<std::uint8_t> RandomBytes(std::size_t size)
{
    std::mt19937 generator{static_cast<unsigned>(size)};
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
        b = std::uint8_t(generator());
    return bytes;
}

// Feeds the bytes in pieces of the given size, the last one cut to what remains: 65 bytes in
// pieces of 63 go in as 63 and 2. Empty input appends nothing and goes straight to FinishHex().
std::string InPieces(const std::vector<std::uint8_t>& bytes, std::size_t piece)
{
    StreamDigest digest;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        digest.Append(bytes.data() + at, std::min(piece, bytes.size() - at));
    return digest.FinishHex();
}

TEST(StreamDigest, EqualsTheWholeDigestForEveryWayOfCuttingTheStream)
{
    constexpr std::size_t chunk = 64 * 1024;
    const std::size_t sizes[] = {0, 1, 55, 56, 64, 65, chunk - 1, chunk, chunk + 1, 3 * chunk + 8191};
    // 1 << 30 exceeds the largest size here, 204799 bytes, so the stream goes in with one
    // Append(); chunk + 3 makes the cuts drift across the chunk seams.
    const std::size_t pieces[] = {1, 63, 8192, chunk + 3, 1 << 30};
    for (std::size_t size : sizes) {
        const auto bytes = RandomBytes(size);
        const std::string expected = Md5::HexOf(bytes.data(), bytes.size());
        for (std::size_t piece : pieces)
            EXPECT_EQ(InPieces(bytes, piece), expected) << size << " bytes in pieces of " << piece;
    }
}

TEST(StreamDigest, AStreamFarLongerThanItsQueueWaitsInsteadOfLosingChunks)
{
    // 40 full chunks and 5 bytes over: 320 pieces of 8192, then one of 5.
    const auto bytes = RandomBytes(40 * 64 * 1024 + 5);
    EXPECT_EQ(InPieces(bytes, 8192), Md5::HexOf(bytes.data(), bytes.size()));
}

TEST(StreamDigest, KnownDigestOfAnEmptyAndAShortStream)
{
    EXPECT_EQ(StreamDigest().FinishHex(), "d41d8cd98f00b204e9800998ecf8427e");
    StreamDigest digest;
    digest.Append("abc", 3);
    EXPECT_EQ(digest.FinishHex(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(StreamDigest, ADigestLeftUnfinishedEndsItsThread)
{
    const auto bytes = RandomBytes(20 * 64 * 1024);
    for (int i = 0; i < 5; ++i) {
        // FinishHex() is left out, so the destructor runs right after 20 chunks were handed over,
        // five times to give a timing fault more chances.
        StreamDigest digest;
        digest.Append(bytes.data(), bytes.size());
    }  // destroyed mid-work: must neither hang nor touch freed chunks
}

}  // namespace

TEST(StreamDigest, GivesTheSha256BesideTheMd5WhenAskedFor)
{
    const std::vector<std::uint8_t> none;
    const auto bytes = RandomBytes(3 * 64 * 1024 + 77);
    // Case holds references, so both vectors are named and outlive the array.
    struct Case {
        const std::vector<std::uint8_t>& bytes;
        std::size_t piece;
    } cases[] = {{none, 1}, {bytes, 1}, {bytes, 8192}, {bytes, 1 << 30}};
    for (const Case& c : cases) {
        crypto::Sha256 whole;
        whole.Update(c.bytes.data(), c.bytes.size());
        // The flag asks for SHA-256 as well; the MD5 must come out the same with it.
        StreamDigest digest(true);
        for (std::size_t at = 0; at < c.bytes.size(); at += c.piece)
            digest.Append(c.bytes.data() + at, std::min(c.piece, c.bytes.size() - at));
        EXPECT_EQ(digest.FinishHex(), Md5::HexOf(c.bytes.data(), c.bytes.size())) << c.bytes.size();
        // Read after FinishHex(), which ends the stream.
        EXPECT_EQ(digest.Sha256Hex(), whole.FinishHex()) << c.bytes.size() << " in pieces of " << c.piece;
    }
    StreamDigest md5Only;
    md5Only.Append("abc", 3);
    md5Only.FinishHex();
    // Without the flag there is no SHA-256 to give, and the answer is an empty string rather than
    // a digest.
    EXPECT_EQ(md5Only.Sha256Hex(), "");
}
