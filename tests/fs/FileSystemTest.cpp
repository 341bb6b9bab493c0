/*
 * Runs the path-based file operations on real files inside a fresh temporary folder per test:
 * creating, moving, deleting, listing and changing the current folder. Each test sets up files,
 * calls one operation and then looks at both the returned bool and what is left on disk, because a
 * refused operation must leave its source and destination as they were. The moves are tried on one
 * file system and across two, where a rename is impossible and the data has to be copied. Tests
 * that need permission bits, symbolic links or a second file system are built on POSIX systems
 * only.
 */
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/fs/Path.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

#ifndef _WIN32
// The mask 07777 drops the file type and keeps the permission, set-id and sticky bits. A failed
// stat gives 0, which none of the expected modes below equals.
mode_t PermissionBits(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Paths with equal device numbers lie on one file system, where a move can be a plain rename. The
// result is 0 when stat fails.
dev_t DeviceOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}
#endif

class FileSystemTest : public ::testing::Test {
protected:
    // The folder's creation may have failed. A fatal failure in SetUp keeps the test body from
    // running against a path that is not there.
    void SetUp() override { ASSERT_TRUE(std::filesystem::is_directory(m_temp.Path())); }
    testsupport::TempFolder m_temp;
};

TEST_F(FileSystemTest, CreateDirectoryMakesOneLevel) {
    EXPECT_TRUE(fs::CreateFolder((m_temp / "a").string()));
    EXPECT_TRUE(fs::PathIsDirectory((m_temp / "a").string()));
    EXPECT_FALSE(fs::CreateFolder((m_temp / "a").string()));    // exists already
    EXPECT_FALSE(fs::CreateFolder((m_temp / "x/y").string()));  // parent missing
    // The refused call must not have made the missing parent on its way to y.
    EXPECT_FALSE(fs::PathFileExists((m_temp / "x").string()));
    EXPECT_FALSE(fs::CreateFolder(""));
    EXPECT_TRUE(fs::RemoveFolder((m_temp / "a").string()));
}

// Replacing needs moveReplaceExisting. moveCopyAllowed alone gives no right to overwrite, so the
// third case is refused just like the one without flags.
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
        const std::string src = (m_temp / "src.bin").string();
        const std::string dst = (m_temp / "dst.bin").string();
        testsupport::WriteFile(src, "new data");
        // The case before may have left a destination behind. The result is ignored because in the
        // first round there is nothing to delete.
        fs::RemoveFile(dst);
        if (c.destinationExists) testsupport::WriteFile(dst, "old");
        EXPECT_EQ(fs::MovePath(src, dst, c.flags), c.moved);
        // After a move the destination holds the new data. After a refusal it is as it was before:
        // the old text, or no file at all when none was written.
        const std::optional<std::string> expected =
            c.moved ? "new data" : (c.destinationExists ? std::optional<std::string>("old") : std::nullopt);
        EXPECT_EQ(testsupport::ReadFileIfPresent(dst), expected);
        EXPECT_EQ(fs::PathFileExists(src), !c.moved);
    }
    EXPECT_FALSE(fs::MovePath((m_temp / "missing").string(), (m_temp / "dst2").string(), fs::moveReplaceExisting));
}

#ifndef _WIN32
// Permission bits; the read-only attribute on Windows is held in WindowsNamesTest.
TEST_F(FileSystemTest, MoveFileExKeepsTheReplacedFilesPermissions) {
    const std::string src = (m_temp / "src").string();
    const std::string dst = (m_temp / "dst").string();
    testsupport::WriteFile(src, "x");
    testsupport::WriteFile(dst, "y");
    // The two modes differ, so the check can tell whether the bits came from the source (0755) or
    // from the replaced file (0600).
    ASSERT_EQ(chmod(src.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dst.c_str(), 0600), 0);
    ASSERT_TRUE(fs::MovePath(src, dst, fs::moveReplaceExisting));
    EXPECT_EQ(PermissionBits(dst), 0600u);

    // Nothing replaced: the source's bits go with it.
    testsupport::WriteFile(src, "x");
    ASSERT_EQ(chmod(src.c_str(), 0750), 0);
    ASSERT_TRUE(fs::MovePath(src, (m_temp / "fresh").string(), 0));
    EXPECT_EQ(PermissionBits(m_temp / "fresh"), 0750u);
}
#endif

// The replace flag covers files only. Even an empty folder stays, and the source stays with it.
TEST_F(FileSystemTest, MoveFileExRefusesToReplaceAFolder) {
    testsupport::WriteFile(m_temp / "src", "x");
    ASSERT_TRUE(fs::CreateFolder((m_temp / "dir").string()));
    EXPECT_FALSE(fs::MovePath((m_temp / "src").string(), (m_temp / "dir").string(), fs::moveReplaceExisting));
    EXPECT_TRUE(fs::PathIsDirectory((m_temp / "dir").string()));
    EXPECT_TRUE(fs::PathFileExists((m_temp / "src").string()));
}

#ifndef _WIN32
// A second file system at /dev/shm and permission bits: POSIX systems only.
TEST_F(FileSystemTest, MoveFileExAcrossFileSystems) {
    // Held by pointer because the constructor can throw when /dev/shm is missing or not writable.
    // The pointer then stays null and the test is skipped.
    std::unique_ptr<testsupport::TempFolder> other;
    try {
        other = std::make_unique<testsupport::TempFolder>("/dev/shm");
    } catch (const std::exception&) {}
    // Equal device numbers mean that both folders share one file system, so a rename would work
    // and the copying path would not be tested.
    if (!other || DeviceOf(other->Path()) == DeviceOf(m_temp.Path())) {
        GTEST_SKIP() << "no second file system available";
    }
    const std::string src = *other / "download.bin";
    const std::string dst = (m_temp / "installed.bin").string();
    std::string data(300000, '\0');
    // The bytes step by 7 modulo 256. As 7 is odd, all 256 values occur, zero included, so a copy
    // that stops at a NUL or shifts the data is noticed.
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
    // The copy is a new file, so the replaced file's 0700 has to be carried over to it explicitly.
    EXPECT_EQ(PermissionBits(dst), 0700u);
    EXPECT_EQ(fs::ListDirectory(m_temp.Path().string()), std::vector<std::string>{"installed.bin"});  // no leftovers

    testsupport::WriteFile(src, "again");
    // Copying is allowed here but replacing is not, so the existing destination wins across file
    // systems too.
    EXPECT_FALSE(fs::MovePath(src, dst, fs::moveCopyAllowed));  // exists, no replace flag
    EXPECT_EQ(testsupport::ReadFile(dst), data);
}
#endif

TEST_F(FileSystemTest, DeleteFileOnlyDeletesFiles) {
    testsupport::WriteFile(m_temp / "f", "x");
    ASSERT_TRUE(fs::CreateFolder((m_temp / "d").string()));
    EXPECT_TRUE(fs::RemoveFile((m_temp / "f").string()));
    EXPECT_FALSE(fs::PathFileExists((m_temp / "f").string()));
    // Deleting a file that is already gone counts as a failure, not as success.
    EXPECT_FALSE(fs::RemoveFile((m_temp / "f").string()));
    EXPECT_FALSE(fs::RemoveFile((m_temp / "d").string()));
    EXPECT_TRUE(fs::PathIsDirectory((m_temp / "d").string()));
}

#ifndef _WIN32
// Symbolic links made with symlink(2); links on Windows are held in WindowsNamesTest.
TEST_F(FileSystemTest, DeleteTreeNeverFollowsSymbolicLinks) {
    testsupport::TempFolder outside;
    ASSERT_TRUE(std::filesystem::is_directory(outside.Path()));
    testsupport::WriteFile(outside / "precious.txt", "keep me");
    const std::string tree = (m_temp / "pkg").string();
    ASSERT_TRUE(fs::CreateFolder(tree));
    ASSERT_TRUE(fs::CreateFolder(tree + "/sub"));
    ASSERT_TRUE(fs::CreateFolder(tree + "/sub/deeper"));
    testsupport::WriteFile(tree + "/a.txt", "a");
    testsupport::WriteFile(tree + "/sub/deeper/b.txt", "b");
    // A read-only file must not stop the deletion: on POSIX, unlinking needs write permission on
    // the folder, not on the file.
    ASSERT_EQ(chmod((tree + "/sub/deeper/b.txt").c_str(), 0400), 0);
    // One link leads to a folder from inside a subfolder, the other to a file from the top level.
    // Following either while deleting would reach precious.txt.
    ASSERT_EQ(symlink(outside.Path().c_str(), (tree + "/sub/link-to-folder").c_str()), 0);
    ASSERT_EQ(symlink((outside / "precious.txt").c_str(), (tree + "/link-to-file").c_str()), 0);

    EXPECT_TRUE(fs::DeleteTree(tree));
    EXPECT_FALSE(fs::PathFileExists(tree));
    EXPECT_EQ(testsupport::ReadFile(outside / "precious.txt"), "keep me");
    EXPECT_TRUE(fs::PathIsDirectory(outside.Path().string()));
}

// Here the link is the argument itself, not an entry met on the way down. A missing path returns
// false, and a plain file is accepted as a tree of one.
TEST_F(FileSystemTest, DeleteTreeOnALinkRemovesOnlyTheLink) {
    testsupport::TempFolder outside;
    ASSERT_TRUE(std::filesystem::is_directory(outside.Path()));
    testsupport::WriteFile(outside / "precious.txt", "keep me");
    ASSERT_EQ(symlink(outside.Path().c_str(), (m_temp / "link").c_str()), 0);
    EXPECT_TRUE(fs::DeleteTree((m_temp / "link").string()));
    EXPECT_EQ(testsupport::ReadFile(outside / "precious.txt"), "keep me");
    EXPECT_FALSE(fs::DeleteTree((m_temp / "missing").string()));
    testsupport::WriteFile(m_temp / "file", "x");
    EXPECT_TRUE(fs::DeleteTree((m_temp / "file").string()));
}
#endif

TEST_F(FileSystemTest, ListDirectory) {
    testsupport::WriteFile(m_temp / "b", "");
    ASSERT_TRUE(fs::CreateFolder((m_temp / "a").string()));
    auto names = fs::ListDirectory(m_temp.Path().string());
    // The order of directory entries is not specified, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    // A missing folder gives the same empty list as an empty folder, so callers cannot tell the
    // two apart by the list alone.
    EXPECT_TRUE(fs::ListDirectory((m_temp / "missing").string()).empty());
}

TEST_F(FileSystemTest, CurrentDirectory) {
    // The current folder belongs to the whole process. It is saved here and restored at the end,
    // before the fixture deletes the folder that the process would otherwise still be in.
    const std::string before = fs::GetCurrentFolder();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(fs::SetCurrentFolder(m_temp.Path().string()));
    // The system reports the current folder with symbolic links resolved, and the temporary
    // directory may be reached through one, so the canonical path is the one to compare with.
    const std::string resolved = std::filesystem::canonical(m_temp.Path()).string();
    EXPECT_EQ(fs::GetCurrentFolder(), resolved);
    EXPECT_FALSE(fs::SetCurrentFolder((m_temp / "missing").string()));
    EXPECT_EQ(fs::GetCurrentFolder(), resolved);
    ASSERT_TRUE(fs::SetCurrentFolder(before));
}

}  // namespace
