// What the Windows backend does where Windows differs: names widened from code page 936 to
// UTF-16, no exchange of two names, read-only files replaced and removed as POSIX renames and
// unlinks would, links (symbolic links, junctions) never followed, names the system would read
// as a drive or a data stream refused. The disk is looked at through the standard library's wide
// names, never through the layer under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/Error.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Folder.h"
#include "platform/fs/Path.h"
#include "platform/win32/WindowsApi.h"
#include "tests/support/TempFolder.h"
// FSCTL_SET_REPARSE_POINT, for the junction a test makes.
#include <winioctl.h>

#include "tests/support/TestFiles.h"

namespace {

namespace stdfs = std::filesystem;

// Gives each test a fresh folder and two ways to name things in it: Narrow() builds the byte paths
// handed to the layer under test, Wide() the paths used to prepare and inspect the disk.
class WindowsNamesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stdfs::is_directory(m_temp.Path())); }
    // The test folder's name is plain ASCII on every test machine, the same in both code pages.
    std::string Narrow(const std::string& name) const { return fs::Combine(m_temp.Path().string(), name); }
    stdfs::path Wide(const std::wstring& name) const { return m_temp.Path() / name; }
    testsupport::TempFolder m_temp;
};

// A link to a folder: a symbolic link, or else a junction (which needs no privilege). False when
// the system makes neither (Wine 8 reports success for a symbolic link but makes nothing).
bool MakeFolderLink(const stdfs::path& link, const stdfs::path& target) {
    // Asks the disk about the name itself, since a reported success does not prove that a link was
    // made.
    const auto isLink = [&] {
        const DWORD attributes = GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    };
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        isLink())
        return true;
    // Clears what the failed attempt may have left, so that the name is free for the folder a
    // junction starts as. Nothing being there is fine, so the result is not looked at.
    RemoveDirectoryW(link.c_str());
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // A junction is an empty folder with reparse data set on it. Backup semantics are required to
    // get a handle to a folder.
    HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    // A mount-point reparse buffer: tag, sizes, then the substitute name ("\??\" + target) and an
    // empty print name, each ending in a NUL.
    const std::wstring substitute = L"\\??\\" + stdfs::absolute(target).wstring();
    const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    // Sixteen bytes of header, the name, and a two-byte NUL for each of the two names, which the
    // zero fill provides. A substitute name of 20 characters takes 40 bytes: the buffer is 60
    // long, the data length 52 and the print name offset 42.
    std::vector<unsigned char> buffer(16 + substituteBytes + 2 * sizeof(wchar_t), 0);
    const auto put16 = [&](std::size_t at, WORD value) { std::memcpy(&buffer[at], &value, sizeof(value)); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, sizeof(tag));
    // The length does not count the first eight bytes, which hold the tag, the length itself and a
    // reserved field.
    put16(4, static_cast<WORD>(buffer.size() - 8));  // data length
    put16(8, 0);                                     // substitute name offset
    // The length leaves out the closing NUL, while the offset of the next name has to step over
    // it.
    put16(10, substituteBytes);
    put16(12, static_cast<WORD>(substituteBytes + sizeof(wchar_t)));  // print name offset
    put16(14, 0);
    std::memcpy(&buffer[16], substitute.data(), substituteBytes);
    DWORD returned = 0;
    const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr);
    // Opened with no sharing, the handle must be closed before the folder can be removed on the
    // failure path.
    CloseHandle(folder);
    if (made && isLink()) return true;
    RemoveDirectoryW(link.c_str());
    return false;
}

bool IsReadOnly(const stdfs::path& path) {
    // The read-only attribute of Windows shows up in the standard library as missing write
    // permission.
    return (stdfs::status(path).permissions() & stdfs::perms::owner_write) == stdfs::perms::none;
}

void MakeReadOnly(const stdfs::path& path) {
    // Windows has one read-only attribute for a file, not one per class of user, so the three
    // write bits are taken away together.
    stdfs::permissions(path, stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write,
                       stdfs::perm_options::remove);
}

TEST_F(WindowsNamesTest, Cp936NamesAreWidenedAndNarrowedBack) {
    const std::string map = "\xB5\xD8\xCD\xBC.txt";    // 地图.txt
    const std::string backslashLike = "\xB0\x5C.txt";  // U+7668, second byte 0x5C
    const std::string folder = "\xB9\xD8\xBF\xA8";     // 关卡
    fs::File file(Narrow(map), fs::File::modeCreate | fs::File::modeWrite);
    file.Write("data", 4);
    file.Close();
    ASSERT_TRUE(fs::CreateFolder(Narrow(folder)));
    auto dir = fs::Folder::Open(Narrow(folder));
    ASSERT_TRUE(dir.has_value());
    // CreateNewFile accepts names with subfolders. If it took the 0x5C byte for a separator, it
    // would look for a file ".txt" in a folder that does not exist.
    fs::OutputFile inner = dir->CreateNewFile(backslashLike, fs::Access::PublicFile());
    ASSERT_TRUE(inner.IsOpen());
    EXPECT_TRUE(inner.Close());

    // The bytes B5 D8 CD BC must have become U+5730 U+56FE on disk; reading the name back through
    // the same layer would not show a wrong conversion that cancels itself out.
    EXPECT_EQ(testsupport::ReadFile(Wide(L"\u5730\u56FE.txt")), "data");
    EXPECT_TRUE(stdfs::is_regular_file(Wide(L"\u5173\u5361") / L"\u7668.txt"));
    std::vector<std::string> names = fs::ListDirectory(m_temp.Path().string());
    // Sorted so that the comparison does not depend on the order in which the folder is listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{map, folder}));  // byte order: 0xB5 before 0xB9
    EXPECT_EQ(fs::ListDirectory(Narrow(folder)), std::vector<std::string>{backslashLike});
}

TEST_F(WindowsNamesTest, NamesWithoutAFormOnEitherSideAreRefusedOrLeftOut) {
    // Three ways to be malformed: bytes that start no character, a lead byte with nothing behind
    // it, and a lead byte followed by one that cannot be a second byte.
    const char* refused[] = {"\xFF\xFE.txt", "map\xB5", "\x81\x20.txt"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        // Reset for each name, or the error of the one before would satisfy the check below.
        fs::RecordError(fs::Error::none);
        EXPECT_FALSE(fs::CreateFolder(Narrow(name)));
        EXPECT_EQ(fs::LastError(), fs::Error::unnamable);
    }
    // Rules out a folder made under some substitute spelling of a refused name.
    EXPECT_TRUE(stdfs::is_empty(m_temp.Path()));

    testsupport::WriteFile(Wide(L"\uAC00.txt"), "x");  // a Hangul syllable: no code page 936 form
    testsupport::WriteFile(Wide(L"plain.txt"), "x");
    fs::RecordError(fs::Error::none);
    // One entry that cannot be named does not spoil the listing: the others are returned and the
    // error is recorded. A caller that needs the complete folder must therefore look at LastError
    // as well as at the names.
    EXPECT_EQ(fs::ListDirectory(m_temp.Path().string()), std::vector<std::string>{"plain.txt"});
    EXPECT_EQ(fs::LastError(), fs::Error::unnamable);
}

TEST_F(WindowsNamesTest, RefusalIsExplainedByTheFileException) {
    fs::File file;
    fs::FileException error;
    const std::string name = Narrow("\xFF.txt");
    // Given an exception object, Open fills it in and returns false instead of throwing.
    ASSERT_FALSE(file.Open(name, fs::File::modeCreate | fs::File::modeWrite, &error));
    EXPECT_EQ(error.m_cause, fs::FileException::badPath);
    EXPECT_EQ(error.m_error, fs::Error::unnamable);
    EXPECT_EQ(error.m_lOsError, 1113);  // ERROR_NO_UNICODE_TRANSLATION
    // The name is reported in the caller's own bytes, as it has no wide form to show.
    EXPECT_EQ(error.m_strFileName, name);
    EXPECT_NE(error.GetErrorMessage().find("has no form"), std::string::npos) << error.GetErrorMessage();
}

TEST_F(WindowsNamesTest, ExchangeIsRefusedSoCallersTakeTheirOtherWay) {
    testsupport::WriteFile(Wide(L"a"), "a");
    testsupport::WriteFile(Wide(L"b"), "b");
    EXPECT_FALSE(fs::ExchangePaths(Narrow("a"), Narrow("b")));
    // A separate error value lets a caller tell a system that cannot swap from a swap that went
    // wrong.
    EXPECT_EQ(fs::LastError(), fs::Error::cannotSwap);
    EXPECT_EQ(testsupport::ReadFile(Wide(L"a")), "a");
    // A missing side is reported as such and not as cannotSwap, so a caller does not set out on
    // its other way with nothing to move.
    EXPECT_FALSE(fs::ExchangePaths(Narrow("a"), Narrow("missing")));
    EXPECT_EQ(fs::LastError(), fs::Error::notFound);
}

TEST_F(WindowsNamesTest, ReadOnlyFilesAreReplacedAndRemovedLikeAnyOther) {
    testsupport::WriteFile(Wide(L"installed.dll"), "old");
    MakeReadOnly(Wide(L"installed.dll"));
    testsupport::WriteFile(Wide(L"new.dll"), "new");
    // Without the flag the target has to stay, and the reason given is that the name exists, not
    // that the file is read-only.
    EXPECT_FALSE(fs::MovePath(Narrow("new.dll"), Narrow("installed.dll"), 0));
    EXPECT_EQ(fs::LastError(), fs::Error::exists);
    ASSERT_TRUE(fs::MovePath(Narrow("new.dll"), Narrow("installed.dll"), fs::moveReplaceExisting));
    EXPECT_EQ(testsupport::ReadFile(Wide(L"installed.dll")), "new");
    // new.dll was writable, so the mark can only have been carried over from the file it replaced.
    EXPECT_TRUE(IsReadOnly(Wide(L"installed.dll"))) << "the replaced file's access is kept";

    stdfs::create_directories(Wide(L"tree/sub"));
    // Two levels down, so that DeleteTree meets a read-only file during its walk, while RemoveFile
    // is given one by name.
    testsupport::WriteFile(Wide(L"tree/sub/locked.txt"), "x");
    MakeReadOnly(Wide(L"tree/sub/locked.txt"));
    EXPECT_TRUE(fs::RemoveFile(Narrow("installed.dll")));
    EXPECT_TRUE(fs::DeleteTree(Narrow("tree")));
    EXPECT_TRUE(stdfs::is_empty(m_temp.Path()));
}

TEST_F(WindowsNamesTest, FolderRefusesDrivesStreamsAndAbsoluteNames) {
    auto folder = fs::Folder::Open(m_temp.Path().string());
    ASSERT_TRUE(folder.has_value());
    // In order: a full drive path, a path relative to a drive's current folder, a named data
    // stream, a stream type on a file in a subfolder, a server share, and a step up out of the
    // folder.
    const char* refused[] = {"C:\\evil.txt",         "C:evil.txt",           "file.txt:stream",
                             "sub\\file.txt::$DATA", "\\\\server\\share\\x", "..\\up.txt"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(folder->CreateNewFile(name, fs::Access::PublicFile()).IsOpen());
        EXPECT_FALSE(folder->CreateSubfolders(name));
    }
    // Catches a name that was refused only after part of it had been created.
    EXPECT_TRUE(stdfs::is_empty(m_temp.Path()));
    EXPECT_FALSE(folder->CreateNewFile("sub\\read.me", fs::Access::ReadOnlyFile()).IsOpen())
        << "the folder of a file must exist already";
    ASSERT_TRUE(folder->CreateSubfolders("sub"));
    fs::OutputFile dotted = folder->CreateNewFile("sub\\read.me", fs::Access::ReadOnlyFile());
    ASSERT_TRUE(dotted.IsOpen());
    EXPECT_TRUE(dotted.Write("ro", 2)) << "the creating handle writes a read-only file";
    EXPECT_TRUE(dotted.Close());
    EXPECT_TRUE(IsReadOnly(Wide(L"sub\\read.me")));
    EXPECT_EQ(testsupport::ReadFile(Wide(L"sub\\read.me")), "ro");
    // Created again: the old read-only file is replaced, never written through.
    fs::OutputFile again = folder->CreateNewFile("sub/read.me", fs::Access::PublicFile());
    ASSERT_TRUE(again.IsOpen());
    EXPECT_TRUE(again.Close());
    // Nothing was written the second time, so the "ro" of the first file would show here if its
    // content had survived.
    EXPECT_EQ(testsupport::ReadFile(Wide(L"sub\\read.me")), "");
}

TEST_F(WindowsNamesTest, LinksAreNeverFollowed) {
    // The link's target lies outside the tree, so following the link would leave a trace in this
    // folder or remove its file.
    testsupport::TempFolder outside;
    testsupport::WriteFile(outside / "precious.txt", "keep");
    stdfs::create_directories(Wide(L"tree"));
    if (!MakeFolderLink(Wide(L"tree\\link"), outside.Path()))
        GTEST_SKIP() << "this system makes neither a symbolic link nor a junction (Wine 8 makes neither)";

    auto folder = fs::Folder::Open(Narrow("tree"));
    ASSERT_TRUE(folder.has_value());
    // The link stands in the middle of the name, where an ordinary system call would pass through
    // it without notice.
    EXPECT_FALSE(folder->CreateSubfolders("link\\below"));
    EXPECT_FALSE(folder->CreateNewFile("link\\planted.txt", fs::Access::PublicFile()).IsOpen());
    // Looked up at the target, which is where a followed link would have put the two names.
    EXPECT_FALSE(stdfs::exists(outside / "below"));
    EXPECT_FALSE(stdfs::exists(outside / "planted.txt"));

    // The link is removed as an entry of its own: the tree disappears whole, and the file behind
    // the link stays.
    EXPECT_TRUE(fs::DeleteTree(Narrow("tree")));
    EXPECT_FALSE(stdfs::exists(Wide(L"tree")));
    EXPECT_EQ(testsupport::ReadFile(outside / "precious.txt"), "keep");
}

TEST_F(WindowsNamesTest, NamesLongerThanTheOldLimitWork) {
    std::string path = m_temp.Path().string();
    std::wstring wide;
    for (int level = 0; level < 6; ++level) {
        // Six levels of 50 letters and a separator add 306 characters to the temporary folder's
        // path, beyond the 260 of MAX_PATH, while each single name stays well within what a file
        // system takes.
        const std::string name(50, static_cast<char>('a' + level));
        path = fs::Combine(path, name);
        ASSERT_TRUE(fs::CreateFolder(path)) << path.size();
        wide += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + level));
    }
    ASSERT_GT(path.size(), 300u);
    const std::string file = fs::Combine(path, "deep.txt");
    {
        // The block closes the file before it is listed and deleted, as an open handle can keep
        // Windows from removing it.
        fs::File out(file, fs::File::modeCreate | fs::File::modeWrite);
        out.Write("deep", 4);
    }
    EXPECT_TRUE(fs::PathFileExists(file));
    EXPECT_EQ(fs::ListDirectory(path), std::vector<std::string>{"deep.txt"});
    // Starting from the short path of the topmost folder makes DeleteTree build the long names
    // itself on its way down.
    EXPECT_TRUE(fs::DeleteTree(fs::Combine(m_temp.Path().string(), std::string(50, 'a'))));
    EXPECT_TRUE(stdfs::is_empty(m_temp.Path()));
}

}  // namespace
