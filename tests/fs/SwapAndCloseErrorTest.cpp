// The two pieces crash-safe installations and verified downloads stand on: swapping two
// names in one step, and a close that reports its error.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;
namespace fsys = std::filesystem;

class SwapTest : public ::testing::Test {
protected:
    TempFolder m_dir;
};

// Windows has no exchange of two names in one step; its refusal is held in WindowsNamesTest.
#ifndef _WIN32
TEST_F(SwapTest, FoldersTradePlacesWithTheirContents) {
    fsys::create_directories(m_dir / "old/deeper");
    WriteFile(m_dir / "old/deeper/a.txt", "old");
    fsys::create_directories(m_dir / "new");
    WriteFile(m_dir / "new/b.txt", "new");

    ASSERT_TRUE(fs::ExchangePaths((m_dir / "new").string(), (m_dir / "old").string()));
    EXPECT_EQ(ReadFile(m_dir / "old/b.txt"), "new");
    EXPECT_EQ(ReadFile(m_dir / "new/deeper/a.txt"), "old");
    EXPECT_FALSE(fsys::exists(m_dir / "old/deeper"));
}

TEST_F(SwapTest, AFolderAndAFileTradePlaces) {
    fsys::create_directories(m_dir / "folder");
    WriteFile(m_dir / "folder/inside.txt", "inside");
    WriteFile(m_dir / "file", "a plain file");

    ASSERT_TRUE(fs::ExchangePaths((m_dir / "folder").string(), (m_dir / "file").string()));
    EXPECT_EQ(ReadFile(m_dir / "file/inside.txt"), "inside");
    EXPECT_EQ(ReadFile(m_dir / "folder"), "a plain file");
}
#endif

TEST_F(SwapTest, AMissingSideChangesNothing) {
    WriteFile(m_dir / "present", "kept");
    const std::string missing = (m_dir / "missing").string();
    const std::string present = (m_dir / "present").string();
    for (const auto& [first, second] :
         {std::pair{missing, present}, std::pair{present, missing}, std::pair{std::string(), present}}) {
        EXPECT_FALSE(fs::ExchangePaths(first, second)) << first << " " << second;
        EXPECT_EQ(ReadFile(m_dir / "present"), "kept");
        EXPECT_FALSE(fsys::exists(m_dir / "missing"));
    }
}

#ifndef _WIN32
// The descriptor the file object holds, found through the process's own descriptor table.
int DescriptorOf(const std::string& path) {
    for (const auto& entry : fsys::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fsys::read_symlink(entry.path(), error) == fsys::path(path))
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// A close that fails (here because the descriptor was taken away underneath) is reported, so
// a writer can tell a file that was not stored whole.
TEST(CloseErrorTest, CloseThrowsWhatTheSystemsCloseReports) {
    TempFolder dir;
    const std::string path = fsys::canonical(dir.Path()).string() + "/written.bin";
    fs::File file(path, fs::File::modeCreate | fs::File::modeWrite);
    file.Write("data", 4);
    const int fd = DescriptorOf(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::close(fd), 0);

    try {
        file.Close();
        FAIL() << "the close error was dropped";
    } catch (const fs::FileException& error) {
        EXPECT_EQ(error.m_lOsError, EBADF);
        EXPECT_EQ(error.m_strFileName, path);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NO_THROW(file.Abort());
}
#endif

}  // namespace
