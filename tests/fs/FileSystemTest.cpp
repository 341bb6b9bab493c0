#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/fs/Path.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

mode_t PermissionBits(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

dev_t DeviceOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(std::filesystem::is_directory(m_temp.Path())); }
    testsupport::TempFolder m_temp;
};

TEST_F(FileSystemTest, CreateDirectoryMakesOneLevel) {
    EXPECT_TRUE(fs::CreateFolder(m_temp / "a"));
    EXPECT_TRUE(fs::PathIsDirectory(m_temp / "a"));
    EXPECT_FALSE(fs::CreateFolder(m_temp / "a"));    // exists already
    EXPECT_FALSE(fs::CreateFolder(m_temp / "x/y"));  // parent missing
    EXPECT_FALSE(fs::PathFileExists(m_temp / "x"));
    EXPECT_FALSE(fs::CreateFolder(""));
    EXPECT_TRUE(fs::RemoveFolder(m_temp / "a"));
}

TEST_F(FileSystemTest, MoveFileExOnOneFileSystem) {
    struct Case {
        const char* name;
        bool destinationExists;
        unsigned flags;
        bool moved;
    } cases[] = {
        {"plain move", false, 0, true},
        {"existing destination without replace", true, 0, false},
        {"existing destination with copy only", true, fs::moveCopyAllowed, false},
        {"replace", true, fs::moveReplaceExisting, true},
        {"replace and copy allowed", true, fs::moveReplaceExisting | fs::moveCopyAllowed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = m_temp / "src.bin";
        const std::string dst = m_temp / "dst.bin";
        testsupport::WriteFile(src, "new data");
        fs::RemoveFile(dst);
        if (c.destinationExists) testsupport::WriteFile(dst, "old");
        EXPECT_EQ(fs::MovePath(src, dst, c.flags), c.moved);
        const std::optional<std::string> expected =
            c.moved ? "new data" : (c.destinationExists ? std::optional<std::string>("old") : std::nullopt);
        EXPECT_EQ(testsupport::ReadFileIfPresent(dst), expected);
        EXPECT_EQ(fs::PathFileExists(src), !c.moved);
    }
    EXPECT_FALSE(fs::MovePath(m_temp / "missing", m_temp / "dst2", fs::moveReplaceExisting));
}

TEST_F(FileSystemTest, MoveFileExKeepsTheReplacedFilesPermissions) {
    const std::string src = m_temp / "src";
    const std::string dst = m_temp / "dst";
    testsupport::WriteFile(src, "x");
    testsupport::WriteFile(dst, "y");
    ASSERT_EQ(chmod(src.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dst.c_str(), 0600), 0);
    ASSERT_TRUE(fs::MovePath(src, dst, fs::moveReplaceExisting));
    EXPECT_EQ(PermissionBits(dst), 0600u);

    // Nothing replaced: the source's bits go with it.
    testsupport::WriteFile(src, "x");
    ASSERT_EQ(chmod(src.c_str(), 0750), 0);
    ASSERT_TRUE(fs::MovePath(src, m_temp / "fresh", 0));
    EXPECT_EQ(PermissionBits(m_temp / "fresh"), 0750u);
}

TEST_F(FileSystemTest, MoveFileExRefusesToReplaceAFolder) {
    testsupport::WriteFile(m_temp / "src", "x");
    ASSERT_TRUE(fs::CreateFolder(m_temp / "dir"));
    EXPECT_FALSE(fs::MovePath(m_temp / "src", m_temp / "dir", fs::moveReplaceExisting));
    EXPECT_TRUE(fs::PathIsDirectory(m_temp / "dir"));
    EXPECT_TRUE(fs::PathFileExists(m_temp / "src"));
}

TEST_F(FileSystemTest, MoveFileExAcrossFileSystems) {
    std::unique_ptr<testsupport::TempFolder> other;
    try {
        other = std::make_unique<testsupport::TempFolder>("/dev/shm");
    } catch (const std::exception&) {}
    if (!other || DeviceOf(other->Path()) == DeviceOf(m_temp.Path())) {
        GTEST_SKIP() << "no second file system available";
    }
    const std::string src = *other / "download.bin";
    const std::string dst = m_temp / "installed.bin";
    std::string data(300000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    testsupport::WriteFile(src, data);
    testsupport::WriteFile(dst, "old");
    ASSERT_EQ(chmod(dst.c_str(), 0700), 0);

    EXPECT_FALSE(fs::MovePath(src, dst, fs::moveReplaceExisting));  // copying not allowed
    EXPECT_EQ(testsupport::ReadFile(dst), "old");
    EXPECT_TRUE(fs::PathFileExists(src));

    ASSERT_TRUE(fs::MovePath(src, dst, fs::moveReplaceExisting | fs::moveCopyAllowed));
    EXPECT_EQ(testsupport::ReadFile(dst), data);
    EXPECT_FALSE(fs::PathFileExists(src));
    EXPECT_EQ(PermissionBits(dst), 0700u);
    EXPECT_EQ(fs::ListDirectory(m_temp.Path()), std::vector<std::string>{"installed.bin"});  // no leftovers

    testsupport::WriteFile(src, "again");
    EXPECT_FALSE(fs::MovePath(src, dst, fs::moveCopyAllowed));  // exists, no replace flag
    EXPECT_EQ(testsupport::ReadFile(dst), data);
}

TEST_F(FileSystemTest, DeleteFileOnlyDeletesFiles) {
    testsupport::WriteFile(m_temp / "f", "x");
    ASSERT_TRUE(fs::CreateFolder(m_temp / "d"));
    EXPECT_TRUE(fs::RemoveFile(m_temp / "f"));
    EXPECT_FALSE(fs::PathFileExists(m_temp / "f"));
    EXPECT_FALSE(fs::RemoveFile(m_temp / "f"));
    EXPECT_FALSE(fs::RemoveFile(m_temp / "d"));
    EXPECT_TRUE(fs::PathIsDirectory(m_temp / "d"));
}

TEST_F(FileSystemTest, DeleteTreeNeverFollowsSymbolicLinks) {
    testsupport::TempFolder outside;
    ASSERT_TRUE(std::filesystem::is_directory(outside.Path()));
    testsupport::WriteFile(outside / "precious.txt", "keep me");
    const std::string tree = m_temp / "pkg";
    ASSERT_TRUE(fs::CreateFolder(tree));
    ASSERT_TRUE(fs::CreateFolder(tree + "/sub"));
    ASSERT_TRUE(fs::CreateFolder(tree + "/sub/deeper"));
    testsupport::WriteFile(tree + "/a.txt", "a");
    testsupport::WriteFile(tree + "/sub/deeper/b.txt", "b");
    ASSERT_EQ(chmod((tree + "/sub/deeper/b.txt").c_str(), 0400), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (tree + "/sub/link-to-folder").c_str()), 0);
    ASSERT_EQ(symlink((outside / "precious.txt").c_str(), (tree + "/link-to-file").c_str()), 0);

    EXPECT_TRUE(fs::DeleteTree(tree));
    EXPECT_FALSE(fs::PathFileExists(tree));
    EXPECT_EQ(testsupport::ReadFile(outside / "precious.txt"), "keep me");
    EXPECT_TRUE(fs::PathIsDirectory(outside.Path()));
}

TEST_F(FileSystemTest, DeleteTreeOnALinkRemovesOnlyTheLink) {
    testsupport::TempFolder outside;
    ASSERT_TRUE(std::filesystem::is_directory(outside.Path()));
    testsupport::WriteFile(outside / "precious.txt", "keep me");
    ASSERT_EQ(symlink(outside.Path().c_str(), (m_temp / "link").c_str()), 0);
    EXPECT_TRUE(fs::DeleteTree(m_temp / "link"));
    EXPECT_EQ(testsupport::ReadFile(outside / "precious.txt"), "keep me");
    EXPECT_FALSE(fs::DeleteTree(m_temp / "missing"));
    testsupport::WriteFile(m_temp / "file", "x");
    EXPECT_TRUE(fs::DeleteTree(m_temp / "file"));
}

TEST_F(FileSystemTest, ListDirectory) {
    testsupport::WriteFile(m_temp / "b", "");
    ASSERT_TRUE(fs::CreateFolder(m_temp / "a"));
    auto names = fs::ListDirectory(m_temp.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(fs::ListDirectory(m_temp / "missing").empty());
}

TEST_F(FileSystemTest, CurrentDirectory) {
    const std::string before = fs::GetCurrentFolder();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(fs::SetCurrentFolder(m_temp.Path()));
    char resolved[4096];
    ASSERT_NE(realpath(m_temp.Path().c_str(), resolved), nullptr);
    EXPECT_EQ(fs::GetCurrentFolder(), resolved);
    EXPECT_FALSE(fs::SetCurrentFolder(m_temp / "missing"));
    EXPECT_EQ(fs::GetCurrentFolder(), resolved);
    ASSERT_TRUE(fs::SetCurrentFolder(before));
}

}  // namespace
