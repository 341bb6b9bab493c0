/*
 * Compares what ArchiveInput reads from a file with the same bytes held in memory, moving by Seek
 * and checking Tell before and after each Read. Refused seeks and reads past the end are ordinary
 * results here: Failed stays false after them.
 */
#include "updater/zip/ArchiveInput.h"

#include <cstdint>

#include "tests/zip/ZipFixture.h"

using namespace ziptest;

namespace {

class ArchiveInputTest : public ZipTest {};

TEST_F(ArchiveInputTest, ReadsAnyRangeAcrossBlocksAndSeeksFromEveryOrigin) {
    const size_t block = ArchiveInput::kBlockSize;
    // The extra 123 bytes leave the last block partly filled.
    const std::string bytes = PseudoRandomBytes(5 * block + 123, 9);
    WriteFile(Path("file"), bytes);
    ArchiveInput input;
    ASSERT_TRUE(input.Open(Path("file")));
    // Order matters, because origin 1 counts from where the previous case stopped: the fourth ends
    // at 4 * block + 7, so going back one block gives 3 * block + 7.
    struct Case {
        int64_t offset;
        int origin;
        size_t size;
        uint64_t expectedStart;
    } cases[] = {
        {0, 0, 10, 0},
        {static_cast<int64_t>(block) - 3, 0, 10, block - 3},               // across a block border
        {-10, 2, 100, bytes.size() - 10},                                  // from the end, cut at the end
        {static_cast<int64_t>(block), 0, 3 * block + 7, block},            // several blocks at once
        {-static_cast<int64_t>(block), 1, 5, 3 * block + 7},               // back from the current position
        {1, 0, 1, 1},                                                      // an early block again
        {static_cast<int64_t>(bytes.size()) + 5, 0, 4, bytes.size() + 5},  // beyond the end: nothing
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(input.Seek(c.offset, c.origin)) << c.offset;
        const uint64_t start = input.Tell();
        EXPECT_EQ(start, c.expectedStart);
        std::string out(c.size, '\0');
        const size_t got = input.Read(out.data(), out.size());
        const size_t expected = start >= bytes.size() ? 0 : std::min(c.size, bytes.size() - start);
        ASSERT_EQ(got, expected) << c.offset;
        // The start is clamped because substr throws when it lies beyond the string, as in the
        // last case.
        EXPECT_EQ(out.substr(0, got), bytes.substr(std::min<size_t>(start, bytes.size()), got)) << c.offset;
        EXPECT_EQ(input.Tell(), start + got);
    }
    EXPECT_FALSE(input.Seek(-1, 0));
    EXPECT_FALSE(input.Seek(-static_cast<int64_t>(bytes.size()) - 1, 2));
    EXPECT_FALSE(input.Failed());
}

// A crafted Zip64 end record can hand the library any 64-bit offset to seek to.
TEST_F(ArchiveInputTest, ExtremeOffsetsAreRefusedOrLeadPastTheEnd) {
    WriteFile(Path("file"), "0123456789");
    ArchiveInput input;
    ASSERT_TRUE(input.Open(Path("file")));
    // The file has 10 bytes, so even from its end these offsets land before the start. INT64_MIN
    // has no positive counterpart, so negating it would overflow.
    for (int origin : {0, 1, 2}) {
        EXPECT_FALSE(input.Seek(INT64_MIN, origin)) << origin;
        EXPECT_FALSE(input.Seek(INT64_MIN + 1, origin)) << origin;
    }
    ASSERT_TRUE(input.Seek(INT64_MAX, 0));
    char byte = 0;
    EXPECT_EQ(input.Read(&byte, 1), 0u);
    EXPECT_FALSE(input.Failed());
}

TEST_F(ArchiveInputTest, OpensOnlyReadableFiles) {
    ArchiveInput input;
    EXPECT_FALSE(input.Open(Path("missing")));
    // POSIX systems can open a folder for reading, so success of the system call alone is not
    // enough.
    EXPECT_FALSE(input.Open(Root()));
}

}  // namespace
