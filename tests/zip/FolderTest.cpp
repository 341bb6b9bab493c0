#include "platform/fs/Folder.h"

#include <filesystem>

#include "tests/zip/ZipFixture.h"

using namespace ziptest;
namespace sfs = std::filesystem;

namespace {

class FolderTest : public ZipTest {
protected:
    fs::Folder Open(const std::string& path) {
        auto folder = fs::Folder::Open(path);
        EXPECT_TRUE(folder.has_value()) << path;
        return folder ? std::move(*folder) : fs::Folder::Current();
    }
};

TEST_F(FolderTest, OpenNeedsAnExistingFolder) {
    WriteFile(Path("file"), "f");
    EXPECT_FALSE(fs::Folder::Open(Path("missing")).has_value());
    EXPECT_FALSE(fs::Folder::Open(Path("file")).has_value());
    EXPECT_FALSE(fs::Folder::Open("").has_value());
    EXPECT_TRUE(fs::Folder::Open(Root()).has_value());
}

// Empty and "." components are skipped, so "./e//f/." makes e/f and an empty path succeeds with
// nothing to do. A link or a file in the middle of the path is an error.
TEST_F(FolderTest, CreateSubfoldersMakesEveryLevelAndNothingOutside) {
    const std::string outside = MakeFolder("outside");
    const std::string base = MakeFolder("base");
    WriteFile(base + "/file", "f");
    if (!MakeSymbolicLink(outside, base + "/link", true)) GTEST_SKIP() << kNoSymbolicLinks;
    fs::Folder folder = Open(base);
    struct Case {
        const char* relative;
        bool ok;
    } cases[] = {
        {"a/b/c", true},       {"a\\b\\d\\", true}, {"./e//f/.", true}, {"", true},        {"../up", false},
        {"a/../../up", false}, {"/abs", false},     {"\\abs", false},   {"link/x", false}, {"file/x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(folder.CreateSubfolders(c.relative), c.ok) << c.relative;
    // TreeOf adds no slash to a link, so "link" without one shows that it was not replaced by a
    // real folder.
    const std::vector<std::string> expected = {"a/", "a/b/", "a/b/c/", "a/b/d/", "e/", "e/f/", "file", "link"};
    EXPECT_EQ(TreeOf(base), expected);
    EXPECT_TRUE(TreeOf(outside).empty());
    EXPECT_TRUE(PermissionsMatch(base + "/a/b/c", 0755u));
}

TEST_F(FolderTest, CreateFileSetsExactPermissionsWhateverTheUmask) {
    fs::Folder folder = Open(Root());
    // Under this mask a plain create would turn 0644 into 0600, so the table passes only if the
    // mode is set explicitly. The mask belongs to the whole process and is put back at the end.
    const mode_t saved = umask(077);
    struct Case {
        const char* name;
        unsigned mode;
        unsigned expected;
    } cases[] = {{"a", 0644, 0644}, {"b", 0755, 0755}, {"c", 0444, 0444}, {"d", 04755, 0755}, {"e", 01777, 0777}};
    // Bits above 0777 are dropped, as 04755 and 01777 show. The 0444 file can still be written
    // because its handle was opened before the check on permissions matters.
    for (const Case& c : cases) {
        fs::OutputFile file = folder.CreateNewFile(c.name, fs::Access::FromUnixPermissions(c.mode));
        ASSERT_TRUE(file.IsOpen()) << c.name;
        EXPECT_TRUE(file.Write("data", 4));
        EXPECT_TRUE(file.Close());
        EXPECT_TRUE(PermissionsMatch(Path(c.name), c.expected)) << c.name;
        EXPECT_EQ(ReadFile(Path(c.name)), "data");
    }
    umask(saved);
}

TEST_F(FolderTest, CreateFileRefusesNamesThatLeaveOrNameAFolder) {
    const std::string base = MakeFolder("base");
    const std::string outside = MakeFolder("outside");
    if (!MakeSymbolicLink(outside, base + "/link", true)) GTEST_SKIP() << kNoSymbolicLinks;
    MakeFolder("base/sub");
    fs::Folder folder = Open(base);
    // Covers leaving the base, passing through a link, a missing parent, and names that stand for
    // a folder rather than a file.
    const char* refused[] = {"../x", "/x", "sub/../../x", "link/x", "missing/x", "sub/", "sub", "", ".", "sub/."};
    for (const char* name : refused) EXPECT_FALSE(folder.CreateNewFile(name, fs::Access::PublicFile()).IsOpen()) << name;
    EXPECT_TRUE(TreeOf(outside).empty());
    EXPECT_TRUE(folder.CreateNewFile("sub\\inner.txt", fs::Access::PublicFile()).IsOpen());
    EXPECT_TRUE(sfs::exists(base + "/sub/inner.txt"));
}

// A manifest's name is looked at and removed below the folder: no level is followed through a
// link, a link is removed itself, and a folder goes with everything in it but nothing outside.
TEST_F(FolderTest, KindOfAndRemoveEntryNeverGoThroughALink) {
    const std::string base = MakeFolder("base");
    const std::string outside = MakeFolder("outside");
    WriteFile(outside + "/keep", "outside");
    WriteFile(base + "/f", "f");
    MakeFolder("base/d");
    MakeFolder("base/d/inner");
    WriteFile(base + "/d/inner/x", "x");
    if (!MakeSymbolicLink(outside, base + "/link", true)) GTEST_SKIP() << kNoSymbolicLinks;
    ASSERT_TRUE(MakeSymbolicLink(outside, base + "/d/out", true));
    ASSERT_TRUE(MakeSymbolicLink(outside + "/keep", base + "/flink", false));
    fs::Folder folder = Open(base);
    using Kind = fs::Folder::EntryKind;
    const std::pair<const char*, Kind> kinds[] = {
        {"f", Kind::kFile},          {"d", Kind::kFolder},        {"d\\inner/x", Kind::kFile},
        {"missing", Kind::kMissing}, {"missing/x", Kind::kMissing}, {"link", Kind::kLink},
        {"link/keep", Kind::kLink},  {"flink", Kind::kLink},      {"f/x", Kind::kOther},
        {"../outside", Kind::kOther}, {"", Kind::kOther}};
    for (const auto& [name, kind] : kinds) EXPECT_EQ(folder.KindOf(name), kind) << name;

    const std::pair<const char*, bool> removals[] = {
        {"link/keep", false}, {"../outside/keep", false}, {"", false}, {".", false},
        {"d", true},          {"flink", true},            {"f", true}, {"missing", true}, {"missing/x", true}};
    for (const auto& [name, removed] : removals) EXPECT_EQ(folder.RemoveEntry(name), removed) << name;
    EXPECT_EQ(TreeOf(base), std::vector<std::string>{"link"});
    EXPECT_EQ(TreeOf(outside), std::vector<std::string>{"keep"});
    EXPECT_EQ(ReadFile(outside + "/keep"), "outside");
    EXPECT_TRUE(folder.RemoveEntry("link"));
    EXPECT_EQ(TreeOf(outside), std::vector<std::string>{"keep"});
}

// The existing link is replaced by a new file of the same name, so the write must not reach the
// file it pointed to.
TEST_F(FolderTest, CreateFileReplacesALinkInsteadOfFollowingIt) {
    WriteFile(Path("victim"), "victim");
    if (!MakeSymbolicLink(Path("victim"), Path("name"), false)) GTEST_SKIP() << kNoSymbolicLinks;
    fs::OutputFile file = fs::Folder::Current().CreateNewFile(Path("name").substr(1), fs::Access::PrivateFile());
    EXPECT_FALSE(file.IsOpen()) << "an absolute name is not below the current folder";
    // Makes the plain name resolve to the link made above. TearDown restores the folder.
    sfs::current_path(Root());
    file = fs::Folder::Current().CreateNewFile("name", fs::Access::PrivateFile());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(IsSymbolicLink(Path("name")));
    EXPECT_EQ(ReadFile(Path("name")), "new");
    EXPECT_EQ(ReadFile(Path("victim")), "victim");
}

TEST_F(FolderTest, SetTimesLeavesATimeGivenAsNone) {
    fs::Folder folder = Open(Root());
    fs::OutputFile both = folder.CreateNewFile("both", fs::Access::PublicFile());
    ASSERT_TRUE(both.SetTimes(FileTimeOfUnix(1500000000), FileTimeOfUnix(1600000000)));
    both.Close();
    EXPECT_EQ(LastAccessSeconds(Path("both")), 1500000000);
    EXPECT_EQ(LastWriteSeconds(Path("both")), 1600000000);

    fs::OutputFile writeOnly = folder.CreateNewFile("write-only", fs::Access::PublicFile());
    // Read before SetTimes, so the later comparison shows that kNoFileTime left the access time
    // alone.
    const int64_t accessBefore = LastAccessSeconds(Path("write-only"));
    ASSERT_TRUE(writeOnly.SetTimes(fs::kNoFileTime, FileTimeOfUnix(1600000000)));
    writeOnly.Close();
    EXPECT_EQ(LastWriteSeconds(Path("write-only")), 1600000000);
    EXPECT_EQ(LastAccessSeconds(Path("write-only")), accessBefore);

    // A file that was never opened refuses writes and times, but closing it counts as success.
    fs::OutputFile closed;
    EXPECT_FALSE(closed.Write("x", 1));
    EXPECT_FALSE(closed.SetTimes(fs::kNoFileTime, fs::kNoFileTime));
    EXPECT_TRUE(closed.Close());
}

}  // namespace
