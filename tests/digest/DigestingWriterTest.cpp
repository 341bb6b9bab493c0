// A download's file and its digests written side by side: the file must hold exactly the bytes
// given, after any kept part, and the digests must be the digests of that whole file, however
// the bytes are cut, wherever the kept part ends, and whether a lane keeps up or falls behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/crypto/Sha256.h"
#include "platform/fs/File.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "updater/digest/DigestLane.h"
#include "updater/digest/DigestingWriter.h"
#include "updater/digest/Md5.h"

namespace {

constexpr std::size_t kChunk = 128 * 1024;  // the writer's chunk

std::string Sha256Of(const std::string& bytes) {
    crypto::Sha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.FinishHex();
}

class DigestingWriterTest : public ::testing::Test {
protected:
    // Opens the file as a download does: the kept part stays, the rest goes behind it.
    fs::File OpenAfter(const std::string& kept) {
        testsupport::WriteFile(Path(), kept);
        fs::File file(Path(), fs::File::modeCreate | fs::File::modeNoTruncate | fs::File::modeReadWrite |
                                  fs::File::shareDenyWrite);
        file.Seek(static_cast<std::int64_t>(kept.size()), fs::File::begin);
        return file;
    }

    // Writes rest behind kept in pieces of `piece` bytes (through Room and Commit, as a download
    // reads its blocks) and gives the digests.
    DigestingWriter::Digests WriteInPieces(const std::string& kept, const std::string& rest, std::size_t piece,
                                           bool withSha256 = false) {
        fs::File file = OpenAfter(kept);
        DigestingWriter writer(file, Path(), kept.size(), withSha256);
        for (std::size_t at = 0; at < rest.size();) {
            const auto room = writer.Room();
            const std::size_t n = std::min({piece, rest.size() - at, room.size()});
            std::copy_n(rest.data() + at, n, room.data());
            writer.Commit(n);
            at += n;
        }
        const DigestingWriter::Digests digests = writer.Finish();
        file.Close();
        return digests;
    }

    std::string Path() const { return (m_dir / "item.bin").string(); }

    testsupport::TempFolder m_dir;
};

TEST_F(DigestingWriterTest, FileAndDigestsAreTheWholeFileForEveryCutAndEveryKeptPart) {
    const std::size_t keptSizes[] = {0, 1, 63, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 8191};
    const std::size_t restSizes[] = {0, 1, 55, 8192, kChunk - 1, kChunk, 5 * kChunk + 77};
    const std::size_t pieces[] = {1000, 8192, kChunk + 3};
    const std::string all = testsupport::RandomBytes(3 * kChunk + 8191 + 5 * kChunk + 77, 7);
    for (std::size_t keptSize : keptSizes)
        for (std::size_t restSize : restSizes)
            for (std::size_t piece : pieces) {
                const std::string kept = all.substr(0, keptSize);
                const std::string rest = all.substr(keptSize, restSize);
                const DigestingWriter::Digests digests = WriteInPieces(kept, rest, piece);
                const std::string whole = kept + rest;
                ASSERT_TRUE(digests.complete) << keptSize << " kept, " << restSize << " more";
                EXPECT_EQ(digests.md5Hex, Md5::HexOf(whole.data(), whole.size()))
                    << keptSize << " kept, " << restSize << " more in pieces of " << piece;
                EXPECT_EQ(testsupport::ReadFile(Path()), whole) << keptSize << " kept, " << restSize << " more";
                EXPECT_EQ(digests.sha256Hex, "");
            }
}

TEST_F(DigestingWriterTest, GivesTheSha256BesideTheMd5WhenAskedFor) {
    const std::string bytes = testsupport::RandomBytes(3 * kChunk + 77, 3);
    struct Case {
        std::size_t kept;
        std::size_t size;
    } cases[] = {{0, 0}, {0, 3}, {0, kChunk + 1}, {2 * kChunk + 5, 3 * kChunk + 77}};
    for (const Case& c : cases) {
        const std::string whole = bytes.substr(0, c.size);
        const DigestingWriter::Digests digests =
            WriteInPieces(whole.substr(0, c.kept), whole.substr(c.kept), 8192, true);
        EXPECT_EQ(digests.md5Hex, Md5::HexOf(whole.data(), whole.size())) << c.size;
        EXPECT_EQ(digests.sha256Hex, Sha256Of(whole)) << c.kept << " kept of " << c.size;
    }
}

// The kept part is digested as it is on the disk, not as it should have been: an altered byte
// there must change the digest, so such a file fails its check and is fetched whole.
TEST_F(DigestingWriterTest, AKeptPartAlteredOnTheDiskChangesTheDigest) {
    const std::string whole = testsupport::RandomBytes(4 * kChunk, 5);
    std::string altered = whole;
    altered[1000] = static_cast<char>(~altered[1000]);
    const std::size_t kept = 2 * kChunk + 9;
    const DigestingWriter::Digests digests = WriteInPieces(altered.substr(0, kept), whole.substr(kept), 8192, true);
    ASSERT_TRUE(digests.complete);
    EXPECT_EQ(digests.md5Hex, Md5::HexOf(altered.data(), altered.size()));
    EXPECT_NE(digests.md5Hex, Md5::HexOf(whole.data(), whole.size()));
    EXPECT_EQ(digests.sha256Hex, Sha256Of(altered));
}

// A kept part said to be longer than the file is: the missing bytes cannot be read back, and the
// writer says so instead of giving the digest of what it found.
TEST_F(DigestingWriterTest, AKeptPartShorterThanSaidGivesNoDigest) {
    const std::string kept = testsupport::RandomBytes(kChunk / 2, 9);
    fs::File file = OpenAfter(kept);
    DigestingWriter writer(file, Path(), 3 * kChunk, false);
    writer.Append("rest", 4);
    const DigestingWriter::Digests digests = writer.Finish();
    EXPECT_FALSE(digests.complete);
    EXPECT_EQ(digests.md5Hex, "");
}

// A transfer cut by a failure: the writer goes without Finish, and every byte it was given is in
// the file for the next run to continue. Flush (a Cancel) puts them there at once.
TEST_F(DigestingWriterTest, BytesHeldAreWrittenOutByFlushAndWhenTheWriterGoesUnfinished) {
    const std::string bytes = testsupport::RandomBytes(2 * kChunk + 12345, 11);
    {
        fs::File file = OpenAfter("");
        DigestingWriter writer(file, Path(), 0, true);
        writer.Append(bytes.data(), kChunk + 100);
        writer.Flush();
        EXPECT_EQ(file.GetLength(), kChunk + 100);
        EXPECT_EQ(writer.Length(), kChunk + 100);
        writer.Append(bytes.data() + kChunk + 100, bytes.size() - kChunk - 100);
    }
    EXPECT_EQ(testsupport::ReadFile(Path()), bytes);
}

// A lane that cannot keep up must not hold up the writer: with the consumer stuck, the writer
// still gets every chunk out, and the lane then reads back from the file what it had no room for.
TEST(DigestLane, AWriterNeverWaitsForALaneThatIsBehind) {
    testsupport::TempFolder dir;
    const std::string path = (dir / "item.bin").string();
    constexpr std::size_t kept = 3 * kChunk + 1;
    constexpr int chunkCount = 40;
    const std::string bytes = testsupport::RandomBytes(kept + chunkCount * kChunk, 13);
    testsupport::WriteFile(path, bytes.substr(0, kept));

    std::vector<std::unique_ptr<DigestChunk>> chunks;  // outlive the lane that may hold them
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    bool waitedInVain = false;
    Md5 md5;
    DigestLane lane(
        [&](const std::uint8_t* data, std::size_t size) {
            std::unique_lock lock(mutex);
            // Stuck until the writer is through; never released means the writer waited for it.
            if (!released.wait_for(lock, std::chrono::seconds(20), [&] { return go; })) waitedInVain = true;
            md5.Update(data, size);
        },
        path);
    lane.StartWith(kept);

    fs::File file(path,
                  fs::File::modeNoTruncate | fs::File::modeCreate | fs::File::modeReadWrite | fs::File::shareDenyWrite);
    file.SeekToEnd();
    for (int i = 0; i < chunkCount; ++i) {
        auto& chunk = *chunks.emplace_back(std::make_unique<DigestChunk>(kChunk));
        chunk.offset = kept + std::uint64_t(i) * kChunk;
        chunk.size = kChunk;
        std::copy_n(bytes.data() + chunk.offset, kChunk, chunk.bytes.get());
        file.Write(chunk.bytes.get(), kChunk);
        lane.Offer(chunk);
        // A chunk the lane did not take is the writer's again: the lane must read those bytes
        // from the file, not from here.
        if (chunk.IsFree()) std::fill_n(chunk.bytes.get(), kChunk, std::uint8_t(0xEE));
    }
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    EXPECT_TRUE(lane.Finish(bytes.size()));
    EXPECT_FALSE(waitedInVain);
    EXPECT_EQ(Md5::ToHex(md5.Final()), Md5::HexOf(bytes.data(), bytes.size()));
}

}  // namespace
