#include "updater/zip/ExtractZip.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/zip/ZipFixture.h"
#include "updater/zip/ZipReader.h"

using namespace ziptest;
namespace sfs = std::filesystem;

namespace {

class ExtractZipTest : public ZipTest {
protected:
    // The base SetUp has to run first: it saves the current folder that TearDown goes back to, and
    // after the change below it would save the temporary one instead.
    void SetUp() override {
        ZipTest::SetUp();
        // Work from a folder of its own so a stray relative write would show up there.
        m_start = MakeFolder("start");
        sfs::current_path(m_start);
    }
    // Called after each ExtractZip, on success and on failure alike. The first check catches a
    // current folder left at the destination, the second a file written relative to the folder the
    // test started in.
    void ExpectCurrentFolderRestored(const char* when) const {
        EXPECT_EQ(sfs::current_path().string(), m_start) << when;
        EXPECT_TRUE(TreeOf(m_start).empty()) << when;
    }
    std::string m_start;
};

// Failures that occur before the first entry is handled share the result -1, whichever argument
// caused them. Later failures have codes of their own, which the tests below check.
TEST_F(ExtractZipTest, ArgumentsAndStartFailuresGiveMinusOne) {
    WriteArchive(Path("ok.zip"), {FileEntry("a.txt", "a")});
    const std::string ok = Path("ok.zip"), dest = Path("dest"), file = Path("a-file"), missing = Path("missing.zip");
    WriteFile(file, "x");
    struct Case {
        const char* what;
        const char* zip;
        const char* dest;
    } cases[] = {
        {"null archive", nullptr, dest.c_str()},
        {"empty archive", "", dest.c_str()},
        {"null folder", ok.c_str(), nullptr},
        {"empty folder", ok.c_str(), ""},
        {"relative folder that does not exist", ok.c_str(), "no/such/folder"},
        {"folder that is a file", ok.c_str(), file.c_str()},
        {"missing archive", missing.c_str(), dest.c_str()},
        {"not an archive", file.c_str(), dest.c_str()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractZip(c.zip, c.dest), -1) << c.what;
        ExpectCurrentFolderRestored(c.what);
    }
    // The relative row would have made "no" inside the start folder, since that was the current
    // folder. The file used both as a destination and as an archive must also keep its content.
    EXPECT_FALSE(sfs::exists(Path("start/no")));
    EXPECT_EQ(ReadFile(Path("a-file")), "x");
}

TEST_F(ExtractZipTest, UnpacksEveryEntryBelowTheDestination) {
    // The mode goes in the upper 16 bits and the DOS folder bit in the lower ones: 040755 is
    // 0x41ED, so the value is 0x41ED0010.
    const uint32_t unixFolder = 040755u << 16 | 0x10;  // reads exactly 0x90
    WriteArchive(Path("pkg.zip"), {
                                      FileEntry("top.txt", "top"),
                                      FolderEntry("d1/"),                    // 0x91: made by the reader
                                      FolderEntry("d2/sub/", unixFolder),    // 0x90: made by ExtractZip
                                      FolderEntry("d3\\win\\", unixFolder),  // either separator
                                      UnixEntry("d1/f.txt", "f", 0100644),
                                      UnixEntry("d2/sub/g.txt", "g", 0100755),
                                      UnixEntry("d3\\win\\h.txt", "h", 0100644),
                                  });
    const std::string dest = Path("install/pkg");  // missing folders are made
    ASSERT_EQ(ExtractZip(Path("pkg.zip").c_str(), dest.c_str()), kZipOk);
    ExpectCurrentFolderRestored("after success");
    // In the sorted form TreeOf returns. "d2/" and "d3/" have no entry of their own, so they show
    // that missing parents of a folder entry are made, and "d3/win/" that backslashes separate
    // levels.
    const std::vector<std::string> expected = {"d1/", "d1/f.txt", "d2/",          "d2/sub/", "d2/sub/g.txt",
                                               "d3/", "d3/win/",  "d3/win/h.txt", "top.txt"};
    EXPECT_EQ(TreeOf(dest), expected);
    EXPECT_EQ(ReadFile(dest + "/d2/sub/g.txt"), "g");
    EXPECT_TRUE(PermissionsMatch(dest + "/d2/sub/g.txt", 0755u));
    // UnixEntry was not used for top.txt, so no mode was given for it, and it is expected to come
    // out read-only for everybody.
    EXPECT_TRUE(PermissionsMatch(dest + "/top.txt", 0444u));
    EXPECT_TRUE(PermissionsMatch(dest + "/d2/sub", 0755u));
}

// A ".." counts only as a whole component between separators of either kind, so "a..b" and
// "..a/b.." pass. It is refused even where the path would stay inside, as in "a/../b". A colon is
// refused after a single leading letter, as in "C:x", but not in "ab:c".
TEST(IsRefusedEntryName, Table) {
    struct Case {
        const char* name;
        bool refused;
    } cases[] = {
        {"../x", true},      {"/x", true},           {"\\x", true},   {"C:x", true},      {"c:\\x", true},
        {"a/../../x", true}, {"a\\..\\..\\x", true}, {"..", true},    {"a/..", true},     {"a/../b", true},
        {"a\\../b", true},   {"x", false},           {"a..b", false}, {"..a/b..", false}, {"x/.../y", false},
        {"a/./b", false},    {"ab:c", false},        {"", false},     {".", false},       {"dir/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRefusedEntryName(c.name), c.refused) << c.name;
}

// Each bad name sits between two good entries. first.txt on disk shows that unpacking had begun,
// and the absence of after.txt shows that it stopped at the bad name instead of skipping it.
TEST_F(ExtractZipTest, RefusedNamesStopUnpackingAndNothingLandsOutside) {
    const std::string sentinel = MakeFolder("sentinel");
    WriteFile(sentinel + "/keep.txt", "keep");
    // An absolute path outside the test's root, which TreeOf(Root()) cannot see, so it gets an
    // exists check of its own.
    const char* probe = "/quillarn-zip-refused-probe";
    const std::string refused[] = {"../x",      "../sentinel/keep.txt",   std::string(probe), "\\x", "C:x",
                                   "a/../../x", "a\\..\\..\\sentinel\\y", "../evil/",         ".."};
    for (const std::string& name : refused) {
        // Each name is tried as a plain file and with folder attributes, because the refusal must
        // hold whichever way the entry would be unpacked.
        for (uint32_t external : {0u, 040755u << 16 | 0x10}) {
            const std::string dest = Path("pkg");
            // Without this, first.txt from the round before would satisfy the check even if
            // nothing had been unpacked this time.
            sfs::remove_all(dest);
            WriteArchive(Path("bad.zip"), {UnixEntry("first.txt", "1", 0100644), FileEntry(name, "evil", external),
                                           UnixEntry("after.txt", "2", 0100644)});
            EXPECT_EQ(ExtractZip(Path("bad.zip").c_str(), dest.c_str()), kZipNameRefused) << name;
            ExpectCurrentFolderRestored(name.c_str());
            EXPECT_EQ(TreeOf(dest), std::vector<std::string>{"first.txt"}) << name;
            EXPECT_EQ(TreeOf(sentinel), std::vector<std::string>{"keep.txt"}) << name;
            EXPECT_EQ(ReadFile(sentinel + "/keep.txt"), "keep");
            // Lists everything below the root, so a file that landed beside the destination shows
            // up under whatever name it got. "../evil/", for example, would add "evil/" here.
            const std::vector<std::string> expected = {"bad.zip",           "pkg/",  "pkg/first.txt", "sentinel/",
                                                       "sentinel/keep.txt", "start/"};
            EXPECT_EQ(TreeOf(Root()), expected) << name;
            EXPECT_FALSE(sfs::exists(probe)) << name;
        }
    }
    // Does nothing when the test passed. After a failure it keeps the probe from spoiling later
    // runs.
    sfs::remove(probe);
}

// Archives written without folder entries: every level a file needs is made below the package.
TEST_F(ExtractZipTest, FilesWhoseFoldersHaveNoEntriesGetThem) {
    WriteArchive(Path("pkg.zip"),
                 {FileEntry("a.txt", "a"), FileEntry("nofolder/b.txt", "b"), FileEntry("x\\y\\deep.txt", "d"),
                  FileEntry("x/y/z/deeper.txt", "e"), FileEntry("nofolder/c.txt", "c"), FileEntry("c.txt", "c")});
    EXPECT_EQ(ExtractZip(Path("pkg.zip").c_str(), Path("pkg").c_str()), kZipOk);
    ExpectCurrentFolderRestored("after files in folders without entries");
    const std::vector<std::string> expected{"a.txt", "c.txt", "nofolder/",    "nofolder/b.txt", "nofolder/c.txt",
                                            "x/",    "x/y/",  "x/y/deep.txt", "x/y/z/",         "x/y/z/deeper.txt"};
    EXPECT_EQ(TreeOf(Path("pkg")), expected);
    EXPECT_EQ(ReadFile(Path("pkg/x/y/z/deeper.txt")), "e");
}

// A file where a folder must go stops unpacking there with the file code.
TEST_F(ExtractZipTest, FileInTheWayOfAFolderStopsThere) {
    WriteArchive(Path("pkg.zip"), {FileEntry("a", "a"), FileEntry("a/b.txt", "b"), FileEntry("c.txt", "c")});
    EXPECT_EQ(ExtractZip(Path("pkg.zip").c_str(), Path("pkg").c_str()), kZipFileError);
    ExpectCurrentFolderRestored("after a file that cannot be created");
    EXPECT_EQ(TreeOf(Path("pkg")), std::vector<std::string>{"a"});
}

TEST_F(ExtractZipTest, DamagedArchivesFailCleanly) {
    const std::string data = PseudoRandomBytes(50000, 5);
    WriteArchive(Path("good.zip"), {FileEntry("a.txt", "a"), FileEntry("b.bin", data)});
    const std::string good = ReadFile(Path("good.zip"));
    std::string badHeader = good;
    // The search starts at 1 because the first local header is at offset 0. The central directory
    // stays intact, so the archive still opens and a.txt is unpacked before the mismatch is met.
    badHeader[good.find(std::string("PK\x03\x04", 4), 1)] = 'X';  // the second entry's local header
    // The data is deflated first and then cut to a third, and raw keeps AddEntry from compressing
    // it again. The headers still promise 50000 bytes and the full checksum, so the damage shows
    // only while the data is being read.
    ArchiveEntry cut = FileEntry("b.bin", RawDeflate(data));
    cut.data.resize(cut.data.size() / 3);
    cut.raw = true;
    cut.rawUncompressedSize = data.size();
    cut.rawCrc = Crc32(data);
    WriteArchive(Path("cut-data.zip"), {FileEntry("a.txt", "a"), cut});
    WriteFile(Path("bad-header.zip"), badHeader);
    // The end record of an archive without a comment is 22 bytes long, so cutting 30 removes it
    // whole together with the last 8 bytes of the central directory. The archive then cannot be
    // opened at all.
    WriteFile(Path("truncated.zip"), good.substr(0, good.size() - 30));
    struct Case {
        const char* archive;
        int result;
        std::vector<std::string> unpacked;
    } cases[] = {
        {"bad-header.zip", kZipHeaderMismatch, {"a.txt"}},
        {"cut-data.zip", kZipReadFailed, {"a.txt", "b.bin"}},  // the partial file may stay
        {"truncated.zip", -1, {}},
    };
    // Each archive gets its own destination, so no row sees another's files. TreeOf throws on a
    // missing folder, so the truncated row also needs the destination to exist although the
    // archive never opened.
    for (const Case& c : cases) {
        const std::string dest = Path(std::string("out-") + c.archive);
        EXPECT_EQ(ExtractZip(Path(c.archive).c_str(), dest.c_str()), c.result) << c.archive;
        ExpectCurrentFolderRestored(c.archive);
        EXPECT_EQ(TreeOf(dest), c.unpacked) << c.archive;
    }
}

// The destination holds a link to a folder outside it, and the entries use that link as a parent.
// The result code differs with the kind of entry, but the folder behind the link must stay empty
// in every row.
TEST_F(ExtractZipTest, LinksAlreadyInTheDestinationAreNotFollowed) {
    const std::string outside = MakeFolder("outside");
    const std::string dest = MakeFolder("pkg");
    if (!MakeSymbolicLink(outside, dest + "/escape", true)) GTEST_SKIP() << kNoSymbolicLinks;
    struct Case {
        ArchiveEntry entry;
        int result;
    } cases[] = {
        {FolderEntry("escape/sub/", 040755u << 16 | 0x10), kZipFolderFailed},
        {FileEntry("escape/x.txt", "x"), kZipFileError},
        {FolderEntry("escape/y/"), kZipOk},  // the reader leaves out levels it cannot make
    };
    for (const Case& c : cases) {
        WriteArchive(Path("pkg.zip"), {c.entry});
        EXPECT_EQ(ExtractZip(Path("pkg.zip").c_str(), dest.c_str()), c.result) << c.entry.name;
        ExpectCurrentFolderRestored(c.entry.name.c_str());
        EXPECT_TRUE(TreeOf(outside).empty()) << c.entry.name;
    }
}

// Each round adds 21 characters, so with a root shorter than 230 the destination ends up 229 to
// 249 long. Adding "/short.txt" gives 239 to 259, which must fit, and a slash with 40 letters
// gives 270 to 290, which must not.
TEST_F(ExtractZipTest, PathsTooLongForTheBufferAreRefused) {
    std::string dest = Path("");
    while (dest.size() < 230) dest += std::string(20, 'p') + "/";
    dest.pop_back();
    WriteArchive(Path("long.zip"), {FileEntry("short.txt", "s"), FileEntry(std::string(40, 'n'), "n")});
    EXPECT_EQ(ExtractZip(Path("long.zip").c_str(), dest.c_str()), kZipPathTooLong);
    ExpectCurrentFolderRestored("long entry");
    EXPECT_EQ(TreeOf(dest), std::vector<std::string>{"short.txt"});
    // Here the destination itself is too long. That is a failure to start, so the result is -1
    // rather than kZipPathTooLong, and the folder must not be made.
    const std::string tooLong = dest + "/" + std::string(40, 'q');
    EXPECT_EQ(ExtractZip(Path("long.zip").c_str(), tooLong.c_str()), -1);
    EXPECT_FALSE(sfs::exists(tooLong));
}

// Archives as the usual command-line tool writes them (Unix modes in the upper half).
class ZipCommandTest : public ExtractZipTest {
protected:
    // A skip raised in SetUp also keeps the test body from running, so the tests need no check of
    // their own.
    void SetUp() override {
        ExtractZipTest::SetUp();
        if (std::system("command -v zip > /dev/null 2>&1") != 0) GTEST_SKIP() << "the zip command is not installed";
    }
    // Returns the shell's status, 0 only if both cd and zip succeeded. The cd happens in the child
    // shell and leaves the test's own current folder alone. The two paths are quoted and must not
    // contain a single quote; what is left bare so that "a.txt link" reaches zip as two names.
    int Zip(const std::string& options, const std::string& archive, const std::string& folder, const char* what) {
        const std::string command = "cd '" + folder + "' && zip -q " + options + " '" + archive + "' " + what;
        return std::system(command.c_str());
    }
};

// The expected mode equals the stored one except for the tool, where 04755 must lose its
// set-user-ID bit and become 0755.
TEST_F(ZipCommandTest, UnixModesAreKeptSoExecutablesStayExecutable) {
    const std::string source = MakeFolder("source");
    sfs::create_directories(source + "/nested/deeper");
    struct Made {
        const char* name;
        unsigned mode;
        unsigned expected;
    } files[] = {{"run.sh", 0755, 0755},
                 {"data.txt", 0644, 0644},
                 {"ro.txt", 0444, 0444},
                 {"secret", 0600, 0600},
                 {"nested/deeper/tool", 04755, 0755}};
    for (const Made& f : files) {
        WriteFile(source + "/" + f.name, std::string("content of ") + f.name);
        // Permissions come after the content, since a file that is already 0444 could not be
        // opened for writing by an ordinary user.
        sfs::permissions(source + "/" + f.name, static_cast<sfs::perms>(f.mode));
    }
    ASSERT_EQ(Zip("-r", Path("pkg.zip"), source, "."), 0);

    ZipReaderPtr reader(ZipReader::Open(Path("pkg.zip").c_str()));
    ASSERT_NE(reader, nullptr);
    ZipEntry count{};
    // Index -1 asks about the archive as a whole and returns the number of entries in the index
    // field, which bounds the loop below.
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), -1, count), kZipOk);
    for (int i = 0; i < count.index; ++i) {
        ZipEntry entry{};
        ASSERT_EQ(ZipReader::GetEntry(reader.get(), i, entry), kZipOk);
        if (entry.name[std::strlen(entry.name) - 1] == '/') {
            EXPECT_EQ(entry.attributes, 0x90u) << entry.name;
        }
    }
    reader.reset();

    const std::string dest = Path("pkg");
    ASSERT_EQ(ExtractZip(Path("pkg.zip").c_str(), dest.c_str()), kZipOk);
    ExpectCurrentFolderRestored("zip -r archive");
    for (const Made& f : files) {
        EXPECT_EQ(ReadFile(dest + "/" + f.name), std::string("content of ") + f.name);
        EXPECT_TRUE(PermissionsMatch(dest + "/" + f.name, f.expected)) << f.name;
    }
    // DOS times move in steps of two seconds, so a match to the second needs the Unix time that
    // zip stores in the extra field.
    EXPECT_EQ(LastWriteSeconds(dest + "/run.sh"), LastWriteSeconds(source + "/run.sh"));
}

// With -y zip stores the link itself instead of the file it points to. a.txt is named first, so it
// is already unpacked when the link entry ends the run.
TEST_F(ZipCommandTest, StoredSymbolicLinkIsRefused) {
    const std::string source = MakeFolder("source");
    WriteFile(Path("target.txt"), "target");
    WriteFile(source + "/a.txt", "a");
    if (!MakeSymbolicLink(Path("target.txt"), source + "/link", false)) GTEST_SKIP() << kNoSymbolicLinks;
    ASSERT_EQ(Zip("-y", Path("pkg.zip"), source, "a.txt link"), 0);
    EXPECT_EQ(ExtractZip(Path("pkg.zip").c_str(), Path("pkg").c_str()), kZipLinkRefused);
    ExpectCurrentFolderRestored("symbolic link entry");
    EXPECT_EQ(TreeOf(Path("pkg")), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(ReadFile(Path("target.txt")), "target");
}

// Missing levels are made only for absolute paths; a relative path succeeds only if it is already
// there. The final listing shows that the failed calls left nothing behind, not even the upper
// levels of a path.
TEST_F(ExtractZipTest, EnsurePathExists) {
    EXPECT_FALSE(EnsurePathExists(nullptr));
    EXPECT_FALSE(EnsurePathExists(""));
    EXPECT_FALSE(EnsurePathExists("rel/a/b")) << "relative and missing";
    EXPECT_FALSE(sfs::exists("rel"));
    EXPECT_TRUE(EnsurePathExists(".")) << "relative but there";
    WriteFile(Path("file"), "f");
    EXPECT_TRUE(EnsurePathExists(Path("file").c_str())) << "anything at the path counts";

    EXPECT_TRUE(EnsurePathExists(Path("x/y/z").c_str()));
    EXPECT_TRUE(sfs::is_directory(Path("x/y/z")));
    EXPECT_TRUE(EnsurePathExists(Path("p\\q\\").c_str()));
    EXPECT_TRUE(sfs::is_directory(Path("p/q")));

    const std::string tooLong = Path(std::string(260, 'l'));
    EXPECT_FALSE(EnsurePathExists(tooLong.c_str()));
    const std::vector<std::string> expected = {"file", "p/", "p/q/", "start/", "x/", "x/y/", "x/y/z/"};
    EXPECT_EQ(TreeOf(Root()), expected);
}

TEST(ToNativeSeparators, TurnsBackslashesIntoTheNativeSeparator) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {{"a\\b\\c", "a/b/c"}, {"a/b", "a/b"}, {"\\", "/"}, {"", ""}, {"no separator", "no separator"}};
    for (const Case& c : cases) {
        std::string text = c.text;
        // The conversion works in place and keeps the length, so it needs a writable copy rather
        // than the literal from the table.
        ToNativeSeparators(text.data());
        EXPECT_EQ(text, c.expected);
    }
    // Null has no result to compare; the call only has to return.
    ToNativeSeparators(nullptr);
}

}  // namespace
