/*
 * Drives the archive reader through its static calls Open, GetEntry, ExtractEntry and Close, and
 * compares what comes back with records, codes and files worked out beforehand. A typical test
 * writes an archive into its own temporary folder, moves the current folder to the place
 * extraction should land in, opens the archive and then asks for entries by index. The current
 * folder belongs to the whole process and has to be set before opening, because the reader takes
 * its root from it at that moment. Where damage matters, the archive is written correctly first
 * and its bytes are changed afterwards. ArchiveReads serves as a counter showing whether a call
 * went back to the file.
 */
#include "updater/zip/ZipReader.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/fs/File.h"
#include "tests/support/Environment.h"
#include "tests/zip/ZipFixture.h"

using namespace ziptest;
namespace sfs = std::filesystem;

namespace {

// Built by appending: GCC 12 at -O3 takes `"e" + std::to_string(n)` for an overlapping copy.
std::string NumberedName(std::size_t number) {
    std::string name = "e";
    name += std::to_string(number);
    return name;
}

class ZipReaderTest : public ZipTest {
protected:
    // The reader's root is the current folder at opening; tests open with their own folder there.
    ZipReaderPtr OpenIn(const std::string& folder, const std::string& archive, int* code = nullptr) {
        // The move stays in force after the return, so relative target names in a test and the
        // reader's root both point into this folder until the test moves on or the fixture
        // restores the old one.
        sfs::current_path(folder);
        return ZipReaderPtr(ZipReader::Open(archive.c_str(), code));
    }
    ZipReaderPtr OpenArchive(const std::vector<ArchiveEntry>& entries) {
        WriteArchive(Path("test.zip"), entries);
        return OpenIn(Root(), Path("test.zip"));
    }
    // A record with every byte set to 0x5A, so that a field the reader forgets to write shows up
    // as 0x5A5A... and not as a zero that happens to be right. Filling by memset requires ZipEntry
    // to stay a plain record without members that manage memory.
    static ZipEntry Filled() {
        ZipEntry entry;
        std::memset(&entry, 0x5A, sizeof entry);
        return entry;
    }
};

TEST_F(ZipReaderTest, OpenGivesNoHandleForWhatIsNoArchive) {
    WriteArchive(Path("good.zip"), {FileEntry("a.txt", std::string(5000, 'a'))});
    const std::string good = ReadFile(Path("good.zip"));
    WriteFile(Path("text.zip"), "this is not an archive at all");
    WriteFile(Path("empty.zip"), "");
    // A zip file is found through the end record in its last bytes. Half the file keeps the local
    // header at the front but loses that record, so opening has to fail.
    WriteFile(Path("cut.zip"), good.substr(0, good.size() / 2));
    MakeFolder("folder.zip");
    struct Case {
        std::string path;
        int code;
    } cases[] = {
        {Path("missing.zip"), kZipFileError}, {Path("folder.zip"), kZipFileError}, {Path("text.zip"), kZipReadFailed},
        {Path("empty.zip"), kZipReadFailed},  {Path("cut.zip"), kZipReadFailed},
    };
    for (const Case& c : cases) {
        // Reset in each round, so a code left over from the previous case cannot pass for this
        // one.
        int code = kZipOk;
        EXPECT_EQ(OpenIn(Root(), c.path, &code), nullptr) << c.path;
        EXPECT_EQ(code, c.code) << c.path;
    }
    int code = kZipOk;
    EXPECT_EQ(ZipReader::Open(nullptr, &code), nullptr);
    EXPECT_EQ(code, kZipBadArgument);
    EXPECT_EQ(ZipReader::Open("", &code), nullptr);
    EXPECT_EQ(code, kZipBadArgument);
    EXPECT_NE(OpenIn(Root(), Path("good.zip"), &code), nullptr);
    EXPECT_EQ(code, kZipOk);

    // An archive still being written by someone else is not read.
    fs::File writer;
    // modeNoTruncate keeps the archive's bytes as they are, and shareDenyNone leaves the file open
    // to others. The refusal below therefore comes from the reader not accepting a writer, not
    // from damaged data or from the writer's own lock. The same file opens again once the writer
    // is closed.
    ASSERT_TRUE(writer.Open(Path("good.zip"), fs::File::modeWrite | fs::File::modeNoTruncate | fs::File::modeCreate |
                                                  fs::File::shareDenyNone));
    EXPECT_EQ(OpenIn(Root(), Path("good.zip"), &code), nullptr);
    EXPECT_EQ(code, kZipFileError);
    writer.Close();
    EXPECT_NE(OpenIn(Root(), Path("good.zip"), &code), nullptr);
}

TEST_F(ZipReaderTest, NullHandleGivesBadArgument) {
    ZipEntry entry = Filled();
    // Index -1 is the count query and 0 an ordinary entry. The handle has to be checked before
    // either path uses it.
    EXPECT_EQ(ZipReader::GetEntry(nullptr, -1, entry), kZipBadArgument);
    EXPECT_EQ(ZipReader::GetEntry(nullptr, 0, entry), kZipBadArgument);
    EXPECT_EQ(ZipReader::ExtractEntry(nullptr, 0, "x"), kZipBadArgument);
    EXPECT_EQ(ZipReader::Close(nullptr), kZipBadArgument);
}

TEST_F(ZipReaderTest, CountQueryAndIndexRange) {
    auto reader = OpenArchive({FileEntry("a", "1"), FileEntry("b", "2"), FileEntry("c", "3")});
    ASSERT_NE(reader, nullptr);
    ZipEntry entry = Filled();
    // With index -1 the number of entries comes back in entry.index, here 3. The byte comparison
    // below covers the whole record, padding included, so the reader has to clear all of it and
    // not just the named fields.
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), -1, entry), kZipOk);
    ZipEntry expected{};
    expected.index = 3;
    EXPECT_EQ(std::memcmp(&entry, &expected, sizeof entry), 0) << "every field but the count is zero";

    // Valid indexes run from 0 to 2, so 3 is one past the end. Index -1 means something to
    // GetEntry only; ExtractEntry refuses it like any other index out of range.
    for (int index : {-2, 3, 100}) EXPECT_EQ(ZipReader::GetEntry(reader.get(), index, entry), kZipBadArgument);
    for (int index : {-1, 3}) EXPECT_EQ(ZipReader::ExtractEntry(reader.get(), index, "x"), kZipBadArgument);
    EXPECT_EQ(ZipReader::ExtractEntry(reader.get(), 0, nullptr), kZipBadArgument);

    // Still usable, in any order.
    for (int index : {2, 0, 1}) {
        // The order 2, 0, 1 makes the reader go backwards as well as forwards, and it follows the
        // refused calls above, which must not have disturbed its position. Index 2 gives 'a' + 2,
        // the name "c".
        ASSERT_EQ(ZipReader::GetEntry(reader.get(), index, entry), kZipOk);
        EXPECT_EQ(entry.index, index);
        EXPECT_EQ(entry.name, std::string(1, static_cast<char>('a' + index)));
    }
}

// The expected value is 0x80 plus the low MS-DOS byte, plus 0x10 if the upper half holds a Unix
// directory mode, plus 0x01 if that half lacks the owner write bit 0200. So 0x20 with an empty
// upper half gives 0x80 + 0x20 + 0x01 = 0xA1, while the same 0x20 under mode 0100644 gives 0xA0.
// An MS-DOS read-only bit stays set whatever the Unix mode says.
TEST_F(ZipReaderTest, AttributesFollowTheTable) {
    struct Case {
        uint32_t external;
        uint32_t attributes;
    } cases[] = {
        {0x00000000, 0x81},               // empty upper half: read-only
        {0x00000010, 0x91},               // MS-DOS directory
        {0x00000020, 0xA1},               // archive
        {0x00000002, 0x83},               // hidden
        {0x00000004, 0x85},               // system
        {0x00000001, 0x81},               // read-only
        {0x00000037, 0xB7},               // all MS-DOS bits
        {0100644u << 16, 0x80},           // Unix file, owner may write
        {0100444u << 16, 0x81},           // Unix file, owner may not write
        {(0100644u << 16) | 0x01, 0x81},  // MS-DOS read-only wins over the Unix write bit
        {(0100644u << 16) | 0x20, 0xA0},
        {040755u << 16, 0x90},  // Unix directory
        {(040755u << 16) | 0x10, 0x90},
        {040555u << 16, 0x91},
    };
    std::vector<ArchiveEntry> entries;
    // The list's size before the append numbers the entry, so "e0" belongs to case 0 and an index
    // into the archive is also an index into the table.
    for (const Case& c : cases) entries.push_back(FileEntry(NumberedName(entries.size()), "", c.external));
    auto reader = OpenArchive(entries);
    ASSERT_NE(reader, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        ZipEntry entry = Filled();
        ASSERT_EQ(ZipReader::GetEntry(reader.get(), static_cast<int>(i), entry), kZipOk);
        EXPECT_EQ(entry.attributes, cases[i].attributes) << std::hex << "external 0x" << cases[i].external;
    }
}

TEST_F(ZipReaderTest, RecordHoldsNameAndSizesAsStored) {
    const std::string data = PseudoRandomBytes(3000, 7) + std::string(20000, 'z');
    // The test compresses the data itself and stores it raw, so the exact compressed size is
    // known: it is packed.data.size(), whatever settings the archive writer would have used. Size
    // and checksum then have to be supplied by hand.
    ArchiveEntry packed = FileEntry("folder/Sub Dir/file.bin", RawDeflate(data));
    packed.raw = true;
    packed.rawUncompressedSize = data.size();
    packed.rawCrc = Crc32(data);
    auto reader = OpenArchive({packed});
    ASSERT_NE(reader, nullptr);
    ZipEntry entry = Filled();
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 0, entry), kZipOk);
    EXPECT_STREQ(entry.name, "folder/Sub Dir/file.bin");
    EXPECT_EQ(entry.compressedSize, packed.data.size());
    EXPECT_EQ(entry.uncompressedSize, data.size());
}

// The block with a declared data size far beyond the end of the field.
std::string Oversized(std::string block) {
    // Byte 2 is the low byte of the block's size, after the 2-byte tag. A block with one flag byte
    // and one time holds 5 bytes of data but now claims 64. The reader is expected to use the time
    // that is really there and to stop at the end of the field.
    block[2] = 64;
    return block;
}

// A time zone far from UTC shows that the MS-DOS time is taken as it stands.
// (A POSIX zone text, which the C libraries of both systems read: eight hours east of UTC.)
class ForeignTimeZone {
public:
    // Members are built before this body runs, so TZ is already changed when tzset reads it.
    ForeignTimeZone() { tzset(); }
    ~ForeignTimeZone() {
        // The variable has to be put back before tzset runs. Left to the automatic destruction of
        // the member, that would happen after this body, and the C library would go on using the
        // foreign zone in later tests.
        m_zone.reset();
        tzset();
    }

private:
    std::optional<testsupport::ScopedEnvironment> m_zone{std::in_place, "TZ", "CST-8"};
};

TEST_F(ZipReaderTest, TimesComeFromTheDosDateAndTheLocalTimestamp) {
    ForeignTimeZone zone;
    // The expected moment is 13:45:30 read as UTC. A reader that took the MS-DOS time for local
    // time would end up eight hours off, at 05:45:30.
    const uint64_t dos = FileTimeOfUtc(2024, 5, 17, 13, 45, 30);
    const uint32_t t1 = 1600000000, t2 = 1650000000, t3 = 1000000000;
    const uint64_t f1 = FileTimeOfUnix(t1), f2 = FileTimeOfUnix(t2), f3 = FileTimeOfUnix(t3);
    // Flag bits 0, 1 and 2 stand for write, access and creation, and the times follow in that
    // order for the bits that are set: flags 6 with {t2, t3} sets access and creation and leaves
    // the write time to the MS-DOS date. A time announced but not present falls back the same way.
    // The leading blocks test how sizes are read: 128 is the byte 0x80, negative if taken as
    // signed, and 300 is 0x012C, which needs both bytes.
    struct Case {
        const char* what;
        std::string localExtra;
        std::string centralExtra;
        uint64_t write, access, creation;
    } cases[] = {
        {"no extra field", "", "", dos, dos, dos},
        {"only bit 0", TimestampBlock(1, {t1}), "", f1, dos, dos},
        {"all three", TimestampBlock(7, {t1, t2, t3}), "", f1, f2, f3},
        {"access and creation", TimestampBlock(6, {t2, t3}), "", dos, f2, f3},
        {"behind a 128-byte block", ExtraBlock(0x7777, std::string(128, '\xEE')) + TimestampBlock(1, {t1}), "", f1, dos,
         dos},
        {"behind a 300-byte block", ExtraBlock(0x7777, std::string(300, '\xFF')) + TimestampBlock(3, {t1, t2}), "", f1,
         f2, dos},
        {"first block of two wins", TimestampBlock(1, {t1}) + TimestampBlock(1, {t3}), "", f1, dos, dos},
        {"times missing from a short block", TimestampBlock(7, {t1}), "", f1, dos, dos},
        {"block claiming more than the field", ExtraBlock(0x7777, "") + Oversized(TimestampBlock(3, {t1})), "", f1, dos,
         dos},
        {"only in the central field", "", TimestampBlock(7, {t1, t2, t3}), dos, dos, dos},
        {"other block only", ExtraBlock(0x000A, std::string(32, '\x01')), "", dos, dos, dos},
    };
    std::vector<ArchiveEntry> entries;
    for (const Case& c : cases) {
        ArchiveEntry entry = FileEntry(NumberedName(entries.size()), "data");
        // Both fields are set separately because only the local one counts: the case with times in
        // the central field alone expects the MS-DOS date throughout.
        entry.localExtra = c.localExtra;
        entry.centralExtra = c.centralExtra;
        entries.push_back(entry);
    }
    auto reader = OpenArchive(entries);
    ASSERT_NE(reader, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        ZipEntry entry = Filled();
        ASSERT_EQ(ZipReader::GetEntry(reader.get(), static_cast<int>(i), entry), kZipOk) << cases[i].what;
        EXPECT_EQ(entry.lastWriteTime, cases[i].write) << cases[i].what;
        EXPECT_EQ(entry.lastAccessTime, cases[i].access) << cases[i].what;
        EXPECT_EQ(entry.creationTime, cases[i].creation) << cases[i].what;
    }
}

TEST_F(ZipReaderTest, SameEntryTwiceIsNotReadAgain) {
    ArchiveEntry second = FileEntry("second.txt", "two");
    second.localExtra = TimestampBlock(1, {1600000000});
    auto reader = OpenArchive({FileEntry("first.txt", "one"), second});
    ASSERT_NE(reader, nullptr);
    ZipEntry first = Filled(), again = Filled();
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 1, first), kZipOk);
    // Taken after the first call, so any further read made for the same entry would raise the
    // counter. An unchanged value together with identical bytes shows that the kept record was
    // handed out again.
    const uint64_t reads = reader->ArchiveReads();
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 1, again), kZipOk);
    EXPECT_EQ(reader->ArchiveReads(), reads);
    EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);

    ZipEntry other = Filled();
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 0, other), kZipOk);
    EXPECT_GT(reader->ArchiveReads(), reads) << "another entry is read";
    EXPECT_STREQ(other.name, "first.txt");
    // And the data of the kept entry can still be extracted.
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 1, again), kZipOk);
    ASSERT_EQ(ZipReader::ExtractEntry(reader.get(), 1, "out.txt"), kZipOk);
    EXPECT_EQ(ReadFile(Path("out.txt")), "two");
}

TEST_F(ZipReaderTest, ExtractWritesDataTimesAndPermissions) {
    const std::string big = PseudoRandomBytes(100000, 3) + std::string(70000, 'q');  // several blocks
    ArchiveEntry packed = FileEntry("big.bin", big);
    // Flags 3 give a write and an access time, and both have to reach the file on disk. The other
    // entries carry no such block and fall back to the MS-DOS date.
    packed.localExtra = TimestampBlock(3, {1600000000, 1650000000});
    ArchiveEntry stored = FileEntry("stored.txt", "stored text");
    stored.deflate = false;
    ArchiveEntry writable = UnixEntry("writable.txt", "w", 0100644);
    auto reader = OpenArchive({packed, stored, FileEntry("empty", ""), writable});
    ASSERT_NE(reader, nullptr);
    const char* targets[] = {"big.bin", "stored.txt", "empty", "writable.txt"};
    // Targets stand in archive order, so i selects both entry and name. The entry without data
    // still has to produce a file.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(ZipReader::ExtractEntry(reader.get(), i, targets[i]), kZipOk) << i;

    // Times first: reading the data may move the access time on.
    EXPECT_EQ(LastWriteSeconds(Path("big.bin")), 1600000000);
    EXPECT_EQ(LastAccessSeconds(Path("big.bin")), 1650000000);
    EXPECT_EQ(ReadFile(Path("big.bin")), big);
    EXPECT_EQ(ReadFile(Path("stored.txt")), "stored text");
    EXPECT_EQ(ReadFile(Path("empty")), "");
    EXPECT_EQ(LastWriteSeconds(Path("stored.txt")), UnixSecondsOfUtc(2024, 5, 17, 13, 45, 30));
    // An archive made on MS-DOS: files come out read-only.
    EXPECT_TRUE(PermissionsMatch(Path("big.bin"), 0444u));
    EXPECT_TRUE(PermissionsMatch(Path("empty"), 0444u));
    EXPECT_TRUE(PermissionsMatch(Path("writable.txt"), 0644u));
}

TEST_F(ZipReaderTest, UnixModesKeepTheirPermissionBits) {
    struct Case {
        ArchiveEntry entry;
        // Set-user, set-group and sticky bits are dropped: 0104755 comes out as 0755. The sticky
        // case expects 0777, which a usual umask of 022 would cut to 0755, so the mode has to be
        // applied regardless of the umask. An entry not made on Unix gets only 0644 or 0444,
        // depending on the read-only attribute, even when its upper half says 0755.
        unsigned permissions;
    } cases[] = {
        {UnixEntry("exec", "#!/bin/sh\n", 0100755), 0755},  {UnixEntry("private", "p", 0100600), 0600},
        {UnixEntry("readonly", "r", 0100444), 0444},        {UnixEntry("setuid", "s", 0104755), 0755},
        {UnixEntry("setgid", "s", 0102755), 0755},          {UnixEntry("sticky", "s", 0101777), 0777},
        {FileEntry("dos-made", "d", 0100755u << 16), 0644},  // no Unix host: only the table counts
        {FileEntry("dos-readonly", "d", 0x01), 0444},
    };
    std::vector<ArchiveEntry> entries;
    for (const Case& c : cases) entries.push_back(c.entry);
    auto reader = OpenArchive(entries);
    ASSERT_NE(reader, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& name = cases[i].entry.name;
        ASSERT_EQ(ZipReader::ExtractEntry(reader.get(), static_cast<int>(i), name.c_str()), kZipOk) << name;
        EXPECT_TRUE(PermissionsMatch(Path(name), cases[i].permissions)) << name;
    }
}

TEST_F(ZipReaderTest, DirectoryEntriesAreCreatedLevelByLevelBelowTheRoot) {
    const std::string root = MakeFolder("root");
    const std::string elsewhere = MakeFolder("elsewhere");
    WriteArchive(Path("dirs.zip"),
                 {FolderEntry("a/b/c/"), FolderEntry("x\\y/", 040755u << 16 | 0x10), FolderEntry("plain/", 0)});
    auto reader = OpenIn(root, Path("dirs.zip"));
    ASSERT_NE(reader, nullptr);
    // Later relative work must not follow this move. A reader that looked up the current folder at
    // each extraction would fill "elsewhere", which has to stay empty.
    sfs::current_path(elsewhere);  // the root stays where the reader was opened
    ZipEntry entry = Filled();
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 0, entry), kZipOk);
    EXPECT_EQ(entry.attributes, 0x91u);
    // For a folder entry the target argument is not used; the path comes from the entry's own
    // name. Parents are made too, and a backslash separates like a slash, so three entries give
    // six folders: "x\y/" alone yields "x/" and "x/y/".
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ZipReader::ExtractEntry(reader.get(), i, "ignored"), kZipOk) << i;
    // A name ending in a separator is a folder even without the directory bit.
    const std::vector<std::string> expected = {"a/", "a/b/", "a/b/c/", "plain/", "x/", "x/y/"};
    EXPECT_EQ(TreeOf(root), expected);
    EXPECT_TRUE(TreeOf(elsewhere).empty());
}

TEST_F(ZipReaderTest, FileEntryInMissingFolderFailsWithTheFileCode) {
    auto reader = OpenArchive({FileEntry("missing/x.txt", "x")});
    ASSERT_NE(reader, nullptr);
    // Unlike folder entries, a file entry does not create its missing parents. The tree check
    // shows that neither the folder nor a partial file is left behind.
    EXPECT_EQ(ZipReader::ExtractEntry(reader.get(), 0, "missing/x.txt"), kZipFileError);
    EXPECT_EQ(TreeOf(Root()), std::vector<std::string>{"test.zip"});
}

TEST_F(ZipReaderTest, SymbolicLinksAreNeitherCreatedNorFollowed) {
    const std::string outside = MakeFolder("outside");
    const std::string work = MakeFolder("work");
    WriteFile(outside + "/victim.txt", "untouched");
    // Both links are set up before the reader opens: one sits where a file will be written, the
    // other stands in for a folder on the way to a target.
    if (!MakeSymbolicLink(outside + "/victim.txt", work + "/out.txt", false)) GTEST_SKIP() << kNoSymbolicLinks;
    if (!MakeSymbolicLink(outside, work + "/dirlink", true)) GTEST_SKIP() << kNoSymbolicLinks;
    WriteArchive(Path("links.zip"),
                 {UnixEntry("link", outside + "/victim.txt", 0120777), UnixEntry("out.txt", "new content", 0100644),
                  UnixEntry("dirlink/x.txt", "x", 0100644)});
    auto reader = OpenIn(work, Path("links.zip"));
    ASSERT_NE(reader, nullptr);

    EXPECT_EQ(ZipReader::ExtractEntry(reader.get(), 0, "link"), kZipLinkRefused);
    // symlink_status looks at the path itself, so even a link pointing nowhere would count as
    // existing. Mode 0120777 marks the entry as a symbolic link, and its data is the target path.
    EXPECT_FALSE(sfs::exists(sfs::symlink_status(work + "/link")));
    // A link already at the target is replaced by the file, its target left alone.
    EXPECT_EQ(ZipReader::ExtractEntry(reader.get(), 1, "out.txt"), kZipOk);
    EXPECT_FALSE(IsSymbolicLink(work + "/out.txt"));
    EXPECT_EQ(ReadFile(work + "/out.txt"), "new content");
    // A link on the way to the target is not passed through.
    EXPECT_EQ(ZipReader::ExtractEntry(reader.get(), 2, "dirlink/x.txt"), kZipFileError);
    // Had the reader gone through "dirlink", x.txt would now lie in the outside folder.
    EXPECT_EQ(TreeOf(outside), std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(ReadFile(outside + "/victim.txt"), "untouched");
}

TEST_F(ZipReaderTest, ExistingFileIsReplacedNotWrittenThrough) {
    const std::string work = MakeFolder("work");
    WriteFile(Path("shared.txt"), "old");
    // Both names now refer to one file. Writing into the target in place would change shared.txt
    // as well, so it keeps "old" only if the reader puts a new file under the name.
    sfs::create_hard_link(Path("shared.txt"), work + "/target.txt");
    // The old target is read-only, which must not stop the replacement. The new file takes 0644
    // from its entry and inherits nothing from the old one.
    sfs::permissions(work + "/target.txt", sfs::perms::owner_read);
    WriteArchive(Path("one.zip"), {UnixEntry("target.txt", "new", 0100644)});
    auto reader = OpenIn(work, Path("one.zip"));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(ZipReader::ExtractEntry(reader.get(), 0, "target.txt"), kZipOk);
    EXPECT_EQ(ReadFile(work + "/target.txt"), "new");
    EXPECT_TRUE(PermissionsMatch(work + "/target.txt", 0644u));
    EXPECT_EQ(ReadFile(Path("shared.txt")), "old");
}

TEST_F(ZipReaderTest, DamagedEntriesFailCleanlyAndLeaveTheHandleUsable) {
    const std::string data = PseudoRandomBytes(40000, 11) + std::string(40000, 'k');
    const std::string deflated = RawDeflate(data);
    // Builds an entry whose stored bytes, size and checksum are chosen independently, so each case
    // can make exactly one of them disagree with the others.
    auto rawEntry = [&](const char* name, std::string bytes, bool deflate, uint64_t size, uint32_t crc) {
        ArchiveEntry entry = FileEntry(name, std::move(bytes));
        entry.deflate = deflate;
        entry.raw = true;
        entry.rawUncompressedSize = size;
        entry.rawCrc = crc;
        return entry;
    };
    std::string garbage = deflated;
    // Overwrites 500 bytes inside the compressed stream and leaves its start and length alone. The
    // 40000 random bytes hardly compress, which keeps the stream far longer than the 600 bytes
    // this loop needs.
    for (size_t i = 100; i < 600; ++i) garbage[i] = static_cast<char>(i * 7);
    struct Case {
        ArchiveEntry entry;
        int code;
    } cases[] = {
        {rawEntry("cut-deflate", deflated.substr(0, deflated.size() / 2), true, data.size(), Crc32(data)),
         kZipReadFailed},
        {rawEntry("short-stored", data.substr(0, 1000), false, 2000, Crc32(data.substr(0, 2000))), kZipReadFailed},
        {rawEntry("bad-checksum", deflated, true, data.size(), Crc32(data) ^ 1), kZipReadFailed},
        {rawEntry("garbage", garbage, true, data.size(), Crc32(data)), kZipReadFailed},
        {rawEntry("good", deflated, true, data.size(), Crc32(data)), kZipOk},
    };
    std::vector<ArchiveEntry> entries;
    for (const Case& c : cases) entries.push_back(c.entry);
    auto reader = OpenArchive(entries);
    ASSERT_NE(reader, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string& name = cases[i].entry.name;
        // The intact entry comes last, so its success also shows that four failures in a row left
        // the handle working.
        EXPECT_EQ(ZipReader::ExtractEntry(reader.get(), static_cast<int>(i), name.c_str()), cases[i].code) << name;
    }
    EXPECT_EQ(ReadFile(Path("good")), data);
}

TEST_F(ZipReaderTest, LocalHeaderNotMatchingItsRecordGivesTheHeaderCode) {
    WriteArchive(Path("test.zip"), {FileEntry("first.txt", "one"), FileEntry("second.txt", "two")});
    const std::string good = ReadFile(Path("test.zip"));
    struct Case {
        const char* what;
        // The first local header starts at byte 0 of the file, so the offset applies to the
        // archive directly. Offset 8 holds the low byte of the compression method: it becomes 9
        // here while the central directory still says 8, deflate. The directory itself is
        // untouched, which is why opening succeeds and only this entry fails.
        size_t offset;  // in the first entry's local header
        char value;
    } cases[] = {{"signature", 0, 'X'}, {"compression method", 8, 0x09}};
    for (const Case& c : cases) {
        std::string bytes = good;
        bytes[c.offset] = c.value;
        WriteFile(Path("bad.zip"), bytes);
        auto reader = OpenIn(Root(), Path("bad.zip"));
        ASSERT_NE(reader, nullptr) << c.what;
        ZipEntry entry = Filled();
        EXPECT_EQ(ZipReader::GetEntry(reader.get(), 0, entry), kZipHeaderMismatch) << c.what;
        EXPECT_EQ(ZipReader::ExtractEntry(reader.get(), 0, "first.txt"), kZipHeaderMismatch) << c.what;
        EXPECT_FALSE(sfs::exists(Path("first.txt")));
        // In the second round second.txt is already there from the first and gets replaced.
        ASSERT_EQ(ZipReader::ExtractEntry(reader.get(), 1, "second.txt"), kZipOk) << c.what;
        EXPECT_EQ(ReadFile(Path("second.txt")), "two");
    }
}

TEST_F(ZipReaderTest, NamesAndPathsTooLongForTheirBuffersAreRefused) {
    // A name of 259 characters and its terminating zero fill 260 bytes; one character more no
    // longer fits.
    auto reader = OpenArchive({FileEntry(std::string(259, 'n'), "fits"), FileEntry(std::string(260, 'n'), "no")});
    ASSERT_NE(reader, nullptr);
    ZipEntry entry = Filled();
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 0, entry), kZipOk);
    EXPECT_EQ(std::strlen(entry.name), 259u);
    EXPECT_EQ(ZipReader::GetEntry(reader.get(), 1, entry), kZipPathTooLong);
    // The target name has the same limit as the stored name. Entry 0 is readable, so the refusal
    // is due to the target alone.
    EXPECT_EQ(ZipReader::ExtractEntry(reader.get(), 0, std::string(260, 't').c_str()), kZipPathTooLong);

    // A root that does not fit with its separator.
    std::string deep = Root();
    while (deep.size() < 270) deep.append("/").append(40, 'd');
    // Each pass added 41 characters, so a root of 30 would end at 276. Steps of 40 keep every
    // single folder name within what file systems allow; only the whole path is too long.
    sfs::create_directories(deep);
    int code = kZipOk;
    EXPECT_EQ(OpenIn(deep, Path("test.zip"), &code), nullptr);
    EXPECT_EQ(code, kZipPathTooLong);
}

}  // namespace

// An end record whose entry count was changed after writing (an archive damaged, or made to
// make its reader walk for a long time).
static std::string WithClaimedEntryCount(std::string archive, uint16_t count) {
    // The end record is 22 bytes long and holds the entry count twice, at offsets 8 and 10, low
    // byte first. In a 120-byte archive it starts at 98, so the counts lie at 106 and 108, and a
    // count of 4 is written as 04 00 in both. An archive comment would shift the record and make
    // these positions wrong.
    const size_t counts = archive.size() - 22 + 8;  // end record without comment: both counts
    for (size_t at : {counts, counts + 2}) {
        archive[at] = static_cast<char>(count & 0xFF);
        archive[at + 1] = static_cast<char>(count >> 8);
    }
    return archive;
}

TEST_F(ZipReaderTest, ACountMoreThanTheFileCanHoldIsRefusedAtOpening) {
    WriteArchive(Path("test.zip"), {FileEntry("a.txt", "hi")});
    // A central directory record takes at least 46 bytes, so 65535 of them would need about 3 MB,
    // far more than this one-entry file holds.
    WriteFile(Path("claims.zip"), WithClaimedEntryCount(ReadFile(Path("test.zip")), 0xFFFF));
    int code = kZipOk;
    EXPECT_EQ(OpenIn(Root(), Path("claims.zip"), &code), nullptr);
    EXPECT_EQ(code, kZipReadFailed);
}

TEST_F(ZipReaderTest, AnEntryTheDirectoryCannotReachFailsAgainWithoutAnotherWalk) {
    std::vector<ArchiveEntry> entries;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) entries.push_back(FileEntry(name, std::string(200, 'x')));
    WriteArchive(Path("test.zip"), entries);
    // Four entries claimed, three present: modest enough for opening to succeed, so the gap shows
    // only when index 3 is asked for.
    WriteFile(Path("claims.zip"), WithClaimedEntryCount(ReadFile(Path("test.zip")), 4));
    auto reader = OpenIn(Root(), Path("claims.zip"));
    ASSERT_NE(reader, nullptr);
    ZipEntry entry{};
    EXPECT_EQ(ZipReader::GetEntry(reader.get(), 3, entry), kZipReadFailed);
    // The counter is read after the first failure. If it stays the same, the second call was
    // answered from what the reader remembered. Index 2, the last real entry, has to remain
    // reachable afterwards.
    const uint64_t reads = reader->ArchiveReads();
    EXPECT_EQ(ZipReader::GetEntry(reader.get(), 3, entry), kZipReadFailed);
    EXPECT_EQ(reader->ArchiveReads(), reads);
    ASSERT_EQ(ZipReader::GetEntry(reader.get(), 2, entry), kZipOk);
    EXPECT_STREQ(entry.name, "c.txt");
}
