/*
 * Checks opening, share modes, reading, writing, seeking and ownership of fs::File on a small file
 * that the fixture writes anew for each test. Share conflicts are provoked in three settings: two
 * objects in one process, two threads racing, and a child process that holds the file while this
 * one tries to open it. Failures take two forms: Open returns false and fills an optional
 * exception object, while the constructor and the operations on an open file throw. A refused open
 * must leave the file's content alone, and a close must give up its share claim at once.
 */
#include "platform/fs/File.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/fs/HoldingChild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

using fs::File;

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_directory(m_temp.Path()));
        // The ten bytes matter: later tests expect a length of 10 and compare the whole content.
        testsupport::WriteFile(Path(), "0123456789");
    }
    std::string Path() const { return (m_temp / "data.bin").string(); }
    testsupport::TempFolder m_temp;
};

// held is opened first and stays open while second is tried on the same path; secondOpens is the
// expected answer.
struct ShareCase {
    const char* name;
    unsigned held;
    unsigned second;
    bool secondOpens;
};

// Two opens agree only if each one's share mode permits the other's access. In the first row the
// holder denies nothing, yet the second open is refused because it denies the writing that is
// already going on. Flags without a share mode count as exclusive, whichever side has them.
const ShareCase kShareCases[] = {
    {"writer held, digest-style read refused", File::modeWrite | File::shareDenyNone,
     File::modeRead | File::shareDenyWrite, false},
    {"two deny-write readers", File::modeRead | File::shareDenyWrite, File::modeRead | File::shareDenyWrite, true},
    {"deny-write reader held, writer refused", File::modeRead | File::shareDenyWrite,
     File::modeWrite | File::shareDenyNone, false},
    {"deny-write reader held, plain reader", File::modeRead | File::shareDenyWrite,
     File::modeRead | File::shareDenyNone, true},
    {"exclusive vs exclusive", File::modeRead | File::shareExclusive, File::modeRead | File::shareExclusive, false},
    {"compat behaves as exclusive", File::modeRead, File::modeRead | File::shareDenyNone, false},
    {"anything vs compat", File::modeRead | File::shareDenyNone, File::modeRead, false},
    {"shared readers and writers", File::modeRead | File::shareDenyNone, File::modeReadWrite | File::shareDenyNone,
     true},
    {"deny-read held, reader refused", File::modeWrite | File::shareDenyRead, File::modeRead | File::shareDenyNone,
     false},
    {"deny-read held, writer allowed", File::modeWrite | File::shareDenyRead, File::modeWrite | File::shareDenyNone,
     true},
    {"writer held, exclusive create refused", File::modeWrite | File::shareDenyNone,
     File::modeCreate | File::modeReadWrite, false},
};

TEST_F(FileTest, ShareModesBetweenTwoOpensOfOneProcess) {
    for (const auto& c : kShareCases) {
        SCOPED_TRACE(c.name);
        File held;
        ASSERT_TRUE(held.Open(Path(), c.held));
        File second;
        fs::FileException error;
        EXPECT_EQ(second.Open(Path(), c.second, &error), c.secondOpens);
        if (!c.secondOpens) {
            // The refusal has to come back as a sharing violation naming the file, whichever of
            // the two sides caused it.
            EXPECT_EQ(error.m_cause, fs::FileException::sharingViolation);
            EXPECT_EQ(error.m_strFileName, Path());
            EXPECT_FALSE(second.IsOpen());
        }
        held.Close();
        // Read after the close: on Windows the held open's share mode keeps every other reader out.
        if (!c.secondOpens) {
            EXPECT_EQ(testsupport::ReadFile(Path()), "0123456789") << "a refused open must not truncate";
        }
        File afterClose;
        // In the row with modeCreate this open succeeds and empties the file, which is written
        // only once, in SetUp. That row is the last one; a refused row placed after it would fail
        // the content check above.
        EXPECT_TRUE(afterClose.Open(Path(), c.second)) << "the share state must go with the close";
    }
}

using fstest::HoldingChild;

TEST_F(FileTest, AFileAnotherProcessWritesCannotBeOpenedDenyingWrites) {
    HoldingChild writer(Path(), File::modeWrite | File::shareDenyNone);
    ASSERT_TRUE(writer.Opened());
    File reader;
    fs::FileException error;
    // The child itself denies nothing. The conflict comes only from this reader's wish to keep
    // writers out, so the check has to look at access already granted in another process.
    EXPECT_FALSE(reader.Open(Path(), File::modeRead | File::shareDenyWrite, &error));
    EXPECT_EQ(error.m_cause, fs::FileException::sharingViolation);
    // The same object is used again: a refused open leaves it closed and ready for another try.
    EXPECT_TRUE(reader.Open(Path(), File::modeRead | File::shareDenyNone));  // sharing readers are fine
    reader.Close();
    writer.Release();
    // The flags refused above now succeed, which shows that the claim ended with the child.
    EXPECT_TRUE(reader.Open(Path(), File::modeRead | File::shareDenyWrite));
}

TEST_F(FileTest, ExclusiveOpensExcludeEachOtherAcrossProcesses) {
    File mine;
    ASSERT_TRUE(mine.Open(Path(), File::modeRead | File::shareExclusive));
    HoldingChild other(Path(), File::modeRead | File::shareExclusive);
    EXPECT_FALSE(other.Opened());
    // The child never got the file, so ending it changes nothing for the open held here.
    other.Release();
    mine.Close();
    HoldingChild again(Path(), File::modeRead | File::shareExclusive);
    EXPECT_TRUE(again.Opened());
}

TEST_F(FileTest, RacingExclusiveOpensNeverBothSucceed) {
    for (int round = 0; round < 50; ++round) {
        // Both objects live until the threads are joined. Declared inside the threads, the first
        // could close before the second opened, and two successes would then be correct.
        File a;
        File b;
        bool openedA = false;
        bool openedB = false;
        std::thread first([&] { openedA = a.Open(Path(), File::modeRead | File::shareExclusive); });
        std::thread second([&] { openedB = b.Open(Path(), File::modeRead | File::shareExclusive); });
        first.join();
        second.join();
        // Only a double success is wrong. A round in which neither open succeeds passes as well.
        ASSERT_FALSE(openedA && openedB) << "round " << round;
    }
}

// Each case is opened with and without an exception object, and both ways have to return false
// without throwing. The value 3u in the access bits matches no access mode and is reported as
// badPath.
TEST_F(FileTest, OpenFailuresAreReportedNotThrown) {
    struct Case {
        const char* name;
        std::string path;
        unsigned flags;
        fs::FileException::Cause cause;
    } cases[] = {
        {"missing file", (m_temp / "missing.bin").string(), File::modeRead, fs::FileException::fileNotFound},
        {"missing folder", (m_temp / "no/such.bin").string(), File::modeCreate | File::modeWrite,
         fs::FileException::badPath},
        {"a folder", m_temp.Path().string(), File::modeRead, fs::FileException::accessDenied},
        {"empty name", "", File::modeRead, fs::FileException::fileNotFound},
        {"bad access bits", Path(), 3u, fs::FileException::badPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        File file;
        fs::FileException error;
        EXPECT_FALSE(file.Open(c.path, c.flags, &error));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(error.m_cause, c.cause);
        // Even the empty name and the bad access bits have to carry a positive system number, not
        // the default -1.
        EXPECT_GT(error.m_lOsError, 0);
        EXPECT_FALSE(file.Open(c.path, c.flags));  // without an exception object too
    }
    // A constructor has no return value to report with, so the same missing file throws here.
    EXPECT_THROW(File((m_temp / "missing.bin").string(), File::modeRead), fs::FileException);
}

TEST_F(FileTest, ReadWriteLengthAndPosition) {
    File file;
    ASSERT_TRUE(file.Open((m_temp / "new.bin").string(), File::modeCreate | File::modeReadWrite | File::typeBinary));
    EXPECT_EQ(file.GetLength(), 0u);
    std::vector<char> block(20000);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i);
    file.Write(block.data(), static_cast<unsigned>(block.size()));
    EXPECT_EQ(file.GetLength(), block.size());
    EXPECT_EQ(file.GetPosition(), block.size());
    file.SeekToBegin();
    // The buffer is 100 bytes longer than the file, so the read asks for 20100 bytes and has to
    // report the 20000 it got.
    std::vector<char> back(block.size() + 100);
    EXPECT_EQ(file.Read(back.data(), static_cast<unsigned>(back.size())), block.size());
    back.resize(block.size());
    EXPECT_EQ(back, block);
    char byte;
    // At the end of the file Read returns 0 and does not throw, so a reading loop can stop on
    // that.
    EXPECT_EQ(file.Read(&byte, 1), 0u);  // end of file
    file.SetLength(5);
    EXPECT_EQ(file.GetLength(), 5u);
    // The length is 5 after the cut, so two bytes before the end is position 3. The position was
    // 20000 before, beyond the new end.
    EXPECT_EQ(file.Seek(-2, File::end), 3u);
    file.Flush();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

// Neither open names a share mode, so both are exclusive. The inner scopes close each file before
// the next open or the final read.
TEST_F(FileTest, CreateTruncatesUnlessNoTruncate) {
    {
        File keep(Path(), File::modeCreate | File::modeNoTruncate | File::modeReadWrite);
        EXPECT_EQ(keep.GetLength(), 10u);
    }
    {
        File cut(Path(), File::modeCreate | File::modeWrite);
        EXPECT_EQ(cut.GetLength(), 0u);
    }
    EXPECT_EQ(testsupport::ReadFile(Path()), "");
}

TEST_F(FileTest, WrongDirectionAndClosedFileThrow) {
    File reader(Path(), File::modeRead | File::shareDenyWrite);
    // Caught by hand instead of with EXPECT_THROW, because the cause and the file name are checked
    // too.
    try {
        reader.Write("x", 1);
        FAIL() << "write on a read-only file";
    } catch (const fs::FileException& e) {
        EXPECT_EQ(e.m_cause, fs::FileException::accessDenied);
        EXPECT_EQ(e.m_strFileName, Path());
    }
    // The reader denies writes, so the open for writing on the next line would be refused while it
    // is held.
    reader.Close();
    File writer(Path(), File::modeWrite | File::shareExclusive);
    char buffer[4];
    EXPECT_THROW(writer.Read(buffer, sizeof(buffer)), fs::FileException);
    File closed;
    EXPECT_THROW(closed.Read(buffer, sizeof(buffer)), fs::FileException);
    EXPECT_THROW(closed.Write(buffer, sizeof(buffer)), fs::FileException);
    EXPECT_THROW(closed.GetLength(), fs::FileException);
    // Close is the one operation here that a never opened file accepts, so cleanup code need not
    // check first.
    EXPECT_NO_THROW(closed.Close());
}

#ifndef _WIN32
// Permission bits: POSIX systems only.
TEST_F(FileTest, WriteOnlyFileWithoutReadPermission) {
    if (geteuid() == 0) GTEST_SKIP() << "permission bits do not bind root";
    // Mode 0200 lets the owner write but not read. Opening for writing must therefore not ask the
    // system for read access as well.
    ASSERT_EQ(chmod(Path().c_str(), 0200), 0);
    File writer;
    ASSERT_TRUE(writer.Open(Path(), File::modeWrite | File::shareDenyWrite));
    writer.Write("ab", 2);
    File second;
    // The first writer denies writes, and that claim has to hold even though the file cannot be
    // opened for reading.
    EXPECT_FALSE(second.Open(Path(), File::modeWrite | File::shareDenyNone));
}
#endif

TEST_F(FileTest, MovedObjectOwnsTheFile) {
    File first(Path(), File::modeRead | File::shareExclusive);
    // The move hands over the open file together with its exclusive claim, and the source then
    // counts as closed.
    File second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.IsOpen());
    EXPECT_EQ(second.GetLength(), 10u);
    File third;
    third = std::move(second);
    EXPECT_TRUE(third.IsOpen());
    File blocked;
    // The claim has passed through a move construction and a move assignment. This open is refused
    // only if neither step dropped it.
    EXPECT_FALSE(blocked.Open(Path(), File::modeRead | File::shareDenyNone));
    // One close is enough: had a moved-from object kept a share of the claim, the next open would
    // still fail.
    third.Close();
    EXPECT_TRUE(blocked.Open(Path(), File::modeRead | File::shareDenyNone));
}

}  // namespace
