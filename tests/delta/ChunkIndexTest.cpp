// The chunk index without a network: the chunker's cuts, the index's format read back, a
// hostile index refused with its reason, and the ranges planned for the chunks still wanted.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "updater/delta/ChunkIndex.h"
#include "updater/delta/ChunkRanges.h"
#include "updater/delta/Chunker.h"

namespace {

using testsupport::RandomBytes;

std::vector<std::size_t> Cuts(const std::string& bytes, const Chunker& chunker) {
    std::vector<std::size_t> cuts;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t at = 0; at < bytes.size();) {
        at += chunker.Cut(data + at, bytes.size() - at);
        cuts.push_back(at);
    }
    return cuts;
}

ChunkIndex IndexOf(const std::string& bytes, std::size_t width = 8) {
    const Chunker chunker{ChunkSizes{}};
    ChunkDigester digester(width);
    std::vector<IndexedChunk> chunks;
    std::uint64_t at = 0;
    for (const std::size_t cut : Cuts(bytes, chunker)) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
        chunks.push_back(IndexedChunk{at, std::uint32_t(cut - at), digester.Of(data, cut - at)});
        at = cut;
    }
    return ChunkIndex(ChunkSizes{}, width, bytes.size(), std::move(chunks));
}

TEST(ChunkerTest, CutsStayWithinTheBoundsAndAnInsertionMovesNoLaterCut) {
    const Chunker chunker{ChunkSizes{}};
    const std::string old = RandomBytes(1 << 20, 1);
    const std::vector<std::size_t> before = Cuts(old, chunker);
    std::size_t previous = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const std::size_t length = before[i] - previous;
        EXPECT_LE(length, chunker.Sizes().maximum);
        if (i + 1 < before.size()) {
            EXPECT_GE(length, chunker.Sizes().minimum);
        }
        previous = before[i];
    }
    EXPECT_EQ(before.back(), old.size());
    // About the average: a rule that cut every minimum or every maximum would show here.
    EXPECT_GT(before.size(), old.size() / (3 * chunker.Sizes().Average()));
    EXPECT_LT(before.size(), old.size() / (chunker.Sizes().Average() / 3));

    std::string changed = old;
    const std::string inserted = RandomBytes(5000, 2);
    changed.insert(400000, inserted);
    const std::vector<std::size_t> after = Cuts(changed, chunker);
    // Every cut of the old file past the insertion's neighbourhood is there, moved by its length.
    std::size_t shiftedFound = 0, shiftedOld = 0;
    for (const std::size_t cut : before) {
        if (cut < 400000 + 2 * chunker.Sizes().maximum) continue;
        ++shiftedOld;
        if (std::binary_search(after.begin(), after.end(), cut + inserted.size())) ++shiftedFound;
    }
    EXPECT_GT(shiftedOld, 50u);
    EXPECT_EQ(shiftedFound, shiftedOld);
}

TEST(ChunkIndexTest, ReadsBackWhatItWrote) {
    const std::string bytes = RandomBytes(300000, 3);
    for (const std::size_t width : {8u, 16u, 32u}) {
        const ChunkIndex index = IndexOf(bytes, width);
        std::string problem;
        const std::optional<ChunkIndex> read = ChunkIndex::Parse(index.Serialize(), problem);
        ASSERT_TRUE(read) << problem;
        EXPECT_EQ(read->FileSize(), bytes.size());
        EXPECT_EQ(read->DigestWidth(), width);
        EXPECT_EQ(read->Sizes(), ChunkSizes{});
        ASSERT_EQ(read->Chunks().size(), index.Chunks().size());
        for (std::size_t i = 0; i < index.Chunks().size(); ++i) {
            EXPECT_EQ(read->Chunks()[i].offset, index.Chunks()[i].offset);
            EXPECT_EQ(read->Chunks()[i].length, index.Chunks()[i].length);
            EXPECT_EQ(read->Chunks()[i].digest, index.Chunks()[i].digest);
        }
    }
    std::string problem;
    const std::optional<ChunkIndex> empty = ChunkIndex::Parse(ChunkIndex(ChunkSizes{}, 8, 0, {}).Serialize(), problem);
    ASSERT_TRUE(empty) << problem;
    EXPECT_TRUE(empty->Chunks().empty());
}

// Offsets in a serialised index of width 8 (see ChunkIndex.h).
constexpr std::size_t kWidthAt = 9, kMinimumAt = 12, kMaximumAt = 16, kSizeAt = 20, kCountAt = 28;

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}
void PutU64(std::string& bytes, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[at + i] = char(value >> (8 * i));
}

struct HostileCase {
    const char* label;
    std::function<void(std::string&)> spoil;
    const char* reason;  // a part of the refusal's text
};
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.label; }

class HostileIndexTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileIndexTest, IsRefusedWithItsReason) {
    // Three chunks: lengths of two LEB128 bytes each.
    const std::string bytes = RandomBytes(3 * 9000, 4);
    std::vector<IndexedChunk> chunks;
    for (std::uint64_t at = 0; at < bytes.size(); at += 9000) chunks.push_back(IndexedChunk{at, 9000, {}});
    std::string text = ChunkIndex(ChunkSizes{}, 8, bytes.size(), chunks).Serialize();
    std::string problem;
    ASSERT_TRUE(ChunkIndex::Parse(text, problem)) << problem;
    GetParam().spoil(text);
    EXPECT_FALSE(ChunkIndex::Parse(text, problem));
    EXPECT_NE(problem.find(GetParam().reason), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileIndexTest,
    ::testing::Values(
        HostileCase{"not an index", [](std::string& t) { t[0] = 'X'; }, "not a chunk index"},
        HostileCase{"empty", [](std::string& t) { t.clear(); }, "not a chunk index"},
        HostileCase{"a header cut short", [](std::string& t) { t.resize(20); }, "header is cut short"},
        HostileCase{"another version", [](std::string& t) { t[8] = 2; }, "unknown version"},
        HostileCase{"a digest width of 4", [](std::string& t) { t[kWidthAt] = 4; }, "digest width"},
        HostileCase{"a maximum of 16 MiB", [](std::string& t) { PutU32(t, kMaximumAt, 16u << 20); }, "chunk sizes"},
        HostileCase{"a minimum above the average", [](std::string& t) { PutU32(t, kMinimumAt, 9000); }, "chunk sizes"},
        HostileCase{"a huge chunk count", [](std::string& t) { PutU32(t, kCountAt, 0xffffffffu); },
                    "more chunks than it holds"},
        HostileCase{"one chunk more than listed", [](std::string& t) { PutU32(t, kCountAt, 4); },
                    "more chunks than it holds"},
        HostileCase{"an entry cut short", [](std::string& t) { t.resize(t.size() - 3); }, "cut short"},
        HostileCase{"bytes behind the last chunk", [](std::string& t) { t += "zz"; }, "bytes follow"},
        HostileCase{"lengths past the size", [](std::string& t) { PutU64(t, kSizeAt, 20000); }, "run past its size"},
        HostileCase{"lengths short of the size", [](std::string& t) { PutU64(t, kSizeAt, 40000); }, "do not add up"},
        HostileCase{"a size without chunks",
                    [](std::string& t) {
                        PutU32(t, kCountAt, 0);
                        t.resize(32);
                    },
                    "do not add up"},
        HostileCase{"an empty chunk",
                    [](std::string& t) {
                        t[32] = 0;
                        t.erase(33, 1);
                    },
                    "empty or longer"},
        HostileCase{"a chunk past the maximum",
                    [](std::string& t) {
                        t[32] = char(0x81);
                        t[33] = char(0x80);
                        t.insert(34, 1, char(0x04));  // 65537 = 4 << 14 | 1
                    },
                    "empty or longer"},
        HostileCase{"a length of four LEB128 bytes",
                    [](std::string& t) {
                        t[32] = char(0xa8);
                        t[33] = char(0xc6);
                        t.insert(34, "\x80\x00", 2);
                    },
                    "malformed"}));

TEST(ChunkIndexTest, TheLargestIndexReadLeavesRoomForTheReleaseToolsWidestIndex) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{200000}, std::size_t{3} << 20}) {
        const std::string bytes = RandomBytes(size, 5);
        EXPECT_LE(IndexOf(bytes, 32).Serialize().size(), ChunkIndex::LargestFor(bytes.size()));
    }
    EXPECT_EQ(ChunkIndex::LargestFor(1 << 30), (1u << 30) / 32);
}

TEST(ChunkRangesTest, NeighboursJoinUpToTheLongestRange) {
    std::vector<IndexedChunk> chunks;
    for (std::uint64_t i = 0; i < 8; ++i) chunks.push_back(IndexedChunk{i * 100, 100, {}});
    const ChunkIndex index(ChunkSizes{}, 8, 800, chunks);
    // Wanted: 0, 2-5, 7.
    const std::vector<bool> wanted{true, false, true, true, true, true, false, true};
    const std::vector<ChunkRange> ranges = ChunkRanges::Plan(index, wanted, 300);
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges[0].first, 0u);
    EXPECT_EQ(ranges[0].last, 99u);
    EXPECT_EQ(ranges[1].firstChunk, 2u);
    EXPECT_EQ(ranges[1].endChunk, 5u);
    EXPECT_EQ(ranges[1].Length(), 300u);
    EXPECT_EQ(ranges[2].firstChunk, 5u);
    EXPECT_EQ(ranges[2].endChunk, 6u);
    EXPECT_EQ(ranges[3].first, 700u);
    EXPECT_EQ(ranges[3].last, 799u);
    EXPECT_TRUE(ChunkRanges::Plan(index, std::vector<bool>(8, false), 300).empty());
}

}  // namespace
