// quillarn-publish: the names it accepts, the packages and the manifest it writes, and the
// releases it refuses. The program itself is run as the release engineer would run it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ManifestReading.h"
#include "tests/tools/ZipListing.h"
#include "tools/publish/NameRules.h"
#include "tools/publish/PackageWriter.h"

namespace {

namespace stdfs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::FolderNames;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;
using toolstest::ManifestLine;
using toolstest::ManifestReading;
using toolstest::ZipListing;

// QUILLARN_BIN_DIR is a string literal defined by the build, so the tests start whatever binary
// was last built there. A change to the tool reaches the process tests only once that program is
// rebuilt.
const std::string kPublish = std::string(QUILLARN_BIN_DIR) + "/quillarn-publish";

// ---------------------------------------------------------------------------------------------
// Name rules

std::string Repeat(const std::string& text, std::size_t count) {
    // The count is of copies, not of bytes or characters. Repeat("中", 15) is 45 bytes in UTF-8 but
    // 30 in code page 936, and the limit tests below rely on that difference.
    std::string result;
    for (std::size_t i = 0; i < count; ++i) result += text;
    return result;
}

// Both name tables use this row. A refusal has to contain the given phrase, so a name turned down
// under another rule still fails the test.
struct NameCase {
    std::string name;
    const char* brokenRule;  // a phrase of the rule's message; nullptr: accepted
};

TEST(NameRules, ItemNames) {
    const std::vector<NameCase> cases = {
        {"readme.txt", nullptr},
        {std::string(31, 'n'), nullptr},
        {"lib-2_0+x.zip", nullptr},
        {"", "empty"},
        {std::string(32, 'n'), "at most 31"},
        {"a:b", "colon"},
        {"/etc", "slash"},
        {"\\etc", "slash"},
        {"..", "'..'"},
        {"..\\up", "'..'"},
        {"a\\b", "backslash"},
        {"a b", "a space"},
        {"a#b", "'#'"},
        {"a?b", "'?'"},
        {"100%", "'%'"},
        {"a\"b", "'\"'"},
        {"tab\there", "control character"},
        {"\x7f", "control character"},
        {"caf\xc3\xa9", nullptr},
        {"地图.txt", nullptr},
        // The updater counts bytes of code page 936: two for a Chinese character.
        {Repeat("中", 15) + "x", nullptr},
        {Repeat("中", 16), "at most 31"},
        {"\xF0\x9F\x98\x80.txt", "has no GBK form"},          // an emoji
        {"\xEA\xB0\x80", "has no GBK form"},                  // a Korean syllable
        {"Quillarn\xF3\xA0\x80\x81.exe", "has no GBK form"},  // a tag character: it would vanish
        {"\xB5\xD8\xCD\xBC.txt", "not UTF-8"},                // code page 936 bytes on disk
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        const auto broken = publish::NameRules::CheckItemName(c.name);
        if (!c.brokenRule) {
            EXPECT_FALSE(broken.has_value()) << *broken;
            continue;
        }
        ASSERT_TRUE(broken.has_value());
        EXPECT_NE(broken->find(c.brokenRule), std::string::npos) << *broken;
    }
}

TEST(NameRules, EntryNames) {
    const std::vector<NameCase> cases = {
        {"bin/", nullptr},
        {"bin/tool", nullptr},
        {"docs/read me #1.txt", nullptr},  // not part of an address, so any printable ASCII will do
        {std::string(259, 'e'), nullptr},
        {std::string(260, 'e'), "at most 259"},
        {"bin/../../x", "'..'"},
        {"/bin/x", "slash"},
        {"bin\\x", "backslash"},
        {"c:x", "colon"},
        {"bin/\n", "control character"},
        {"bin/\xe4\xb8\xad", nullptr},
        {"关卡/第一关.map", nullptr},
        // The zip reader takes the name as stored: bytes of UTF-8, three for a Chinese character.
        {Repeat("中", 86) + "e", nullptr},
        {Repeat("中", 87), "at most 259"},
        {"bin/\xF0\x9F\x98\x80", "has no GBK form"},
        {"bin/.\xF3\xA0\x81\xBF./x", "has no GBK form"},  // "bin/../x" without its tag character
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE("entry \"" + c.name + "\"");
        const auto broken = publish::NameRules::CheckEntryName(c.name);
        if (!c.brokenRule) {
            EXPECT_FALSE(broken.has_value()) << *broken;
            continue;
        }
        ASSERT_TRUE(broken.has_value());
        EXPECT_NE(broken->find(c.brokenRule), std::string::npos) << *broken;
    }
}

// ---------------------------------------------------------------------------------------------
// Entry fields

TEST(PackageWriter, ExternalAttributesCarryTheUnixModeAndTheDosBits) {
    // The upper 16 bits hold the Unix mode with its file type (0040000 folder, 0100000 regular
    // file), and the low byte holds the MS-DOS bits 0x10 for a folder and 0x01 for read-only. A
    // folder with 0755 gives 0x41ED0010 and a file with 0444 gives 0x81240001. The octal literals
    // are unsigned because shifting a regular file's mode by 16 sets the top bit.
    struct Case {
        bool isDirectory;
        unsigned permissions;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {true, 0755, (0040755u << 16) | 0x10},  {false, 0755, 0100755u << 16}, {false, 0644, 0100644u << 16},
        {false, 0444, (0100444u << 16) | 0x01},  // no owner write: read-only on both halves
        {true, 0555, (0040555u << 16) | 0x11},
    };
    for (const Case& c : cases) {
        publish::PackageEntry entry;
        entry.isDirectory = c.isDirectory;
        entry.permissions = c.permissions;
        EXPECT_EQ(publish::PackageWriter::ExternalAttributes(entry), c.expected)
            << std::oct << c.permissions << (c.isDirectory ? " folder" : " file");
    }
}

// The expected values are UTC calendar times, so a conversion through the local time zone would
// fail here on any machine not set to UTC.
TEST(PackageWriter, DosDateTimeIsUtcAndClampedToItsRange) {
    struct Case {
        std::int64_t unixSeconds;
        unsigned long expected;
    };
    // Packs the fields as MS-DOS does: years since 1980 from bit 25, month from 21, day from 16,
    // hour from 11, minute from 5 and half the seconds in the low five bits. 2001-09-09 01:46:40
    // has year 21 and seconds 20, which gives 0x2B290DD4.
    auto dos = [](unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
        return ((year - 1980ul) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) | (second / 2);
    };
    // The year field has seven bits, so it ends at 1980 + 127 = 2107, and the two-second step
    // makes 58 the last second that can be stored. Times outside the range must stick to the
    // nearest end, since a wrapped year would look like a valid but wrong date.
    const std::vector<Case> cases = {
        {315532800, dos(1980, 1, 1, 0, 0, 0)},
        {1000000000, dos(2001, 9, 9, 1, 46, 40)},
        {1700000001, dos(2023, 11, 14, 22, 13, 20)},  // odd seconds round down
        {0, dos(1980, 1, 1, 0, 0, 0)},                // before 1980: the earliest MS-DOS time
        {-5, dos(1980, 1, 1, 0, 0, 0)},
        {4354819200, dos(2107, 12, 31, 23, 59, 58)},  // 2108-01-01: the latest MS-DOS time
    };
    for (const Case& c : cases)
        EXPECT_EQ(publish::PackageWriter::DosDateTime(c.unixSeconds), c.expected) << c.unixSeconds;
}

TEST(PackageWriter, ExtendedTimestampHoldsTheModificationTimeLittleEndian) {
    const auto field = publish::PackageWriter::ExtendedTimestamp(0x01020304);
    const std::string bytes(field.begin(), field.end());
    // The length 9 is given because the fourth byte is NUL; without it the string would end after
    // three bytes. The field is the tag "UT", the data size 5 in two bytes, the flag 1 for
    // "modification time present" and the four time bytes, lowest first.
    EXPECT_EQ(bytes, std::string("UT\x05\x00\x01\x04\x03\x02\x01", 9));
    // Reading the field back here checks the helper that the package tests use for their time
    // checks.
    EXPECT_EQ(ZipListing::ExtendedModificationTime(bytes), 0x01020304u);
}

// ---------------------------------------------------------------------------------------------
// Publishing a release

// The digest computed by a program other than the one under test.
std::string Md5Sum(const stdfs::path& file) {
    // md5sum prints the digest first and the file name after it, and 128 bits in hex take 32
    // characters. The exit code and length are checked before cutting, so a failed run throws
    // instead of handing a partial digest to a comparison.
    const ChildProcess::Result result = ChildProcess::Run("/usr/bin/md5sum", {file.string()});
    if (result.exitCode != 0 || result.out.size() < 32) throw std::runtime_error("md5sum failed on " + file.string());
    return result.out.substr(0, 32);
}

std::string Sha256Sum(const stdfs::path& file) {
    const ChildProcess::Result result = ChildProcess::Run("/usr/bin/sha256sum", {file.string()});
    if (result.exitCode != 0 || result.out.size() < 64)
        throw std::runtime_error("sha256sum failed on " + file.string());
    return result.out.substr(0, 64);
}

// The manifest with its serial's value blanked: the serial follows the clock.
std::string WithoutSerial(std::string manifest) {
    // The leading space ties the match to the start of an attribute, so a longer attribute name
    // that ends in "serial" is not taken for it.
    const std::string attribute = " serial=\"";
    const std::size_t start = manifest.find(attribute);
    // Content without the attribute comes back unchanged, which lets the caller pass packages and
    // plain files through the same function as the manifest.
    if (start == std::string::npos) return manifest;
    const std::size_t valueStart = start + attribute.size();
    // Only the characters between the quotes go, so serial="123" becomes serial="". A manifest
    // that lost the attribute altogether would still differ from one that has it.
    return manifest.erase(valueStart, manifest.find('"', valueStart) - valueStart);
}

void SetTime(const stdfs::path& path, std::int64_t unixSeconds) {
    using namespace std::chrono;
    // The epoch of file_clock is left to the implementation, so Unix seconds are first made a
    // system-clock time and then converted; using the number directly could set another date.
    stdfs::last_write_time(path, file_clock::from_sys(sys_seconds(seconds(unixSeconds))));
}

// Every file and folder below root (root too) gets these times.
void SetTimes(const stdfs::path& root, std::int64_t unixSeconds) {
    for (const auto& entry : stdfs::recursive_directory_iterator(root)) SetTime(entry.path(), unixSeconds);
    SetTime(root, unixSeconds);
}

class PublishTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(m_release / "readme.txt", "hello, this is the readme of the release\n");
        WriteFile(m_release / "app" / "bin" / "tool", "#!/bin/sh\necho tool\n");
        stdfs::permissions(m_release / "app" / "bin" / "tool", stdfs::perms(0755));
        WriteFile(m_release / "app" / "data" / "info.txt", RandomBytes(200000, 7));
        stdfs::permissions(m_release / "app" / "data" / "info.txt", stdfs::perms(0444));
        WriteFile(m_release / "app" / "bin-x" / "other", "sorted after bin/ and its files\n");
        stdfs::permissions(m_release / "app" / "bin-x" / "other", stdfs::perms(0664));  // a umask of 002
        stdfs::permissions(m_release / "app" / "bin", stdfs::perms(0700));
        WriteFile(m_release / "a.b" / "f.txt", "dotted\n");
        SetTime(m_release / "app" / "bin" / "tool", 1700000000);
        SetTime(m_release / "app" / "data" / "info.txt", 1600000000);
    }

    ChildProcess::Result Publish(const stdfs::path& site, const stdfs::path& release = {}) const {
        return ChildProcess::Run(kPublish,
                                 {"--new-site", (release.empty() ? m_release : release).string(), site.string()});
    }

    // The two paths below are initialised from this member, and members are initialised in the
    // order they are declared, so it has to stay first.
    TempFolder m_temp;
    stdfs::path m_release = m_temp / "release";
    stdfs::path m_site = m_temp / "site";
};

TEST_F(PublishTest, ManifestListsEveryItemSortedWithSizeAndDigestsOfTheServedFile) {
    const ChildProcess::Result result = Publish(m_site);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const std::string text = ReadFile(m_site / "update.xml");
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    const std::vector<ManifestLine> lines = ManifestReading::Lines(m_site / "update.xml");
    std::vector<std::string> names;
    for (const ManifestLine& line : lines) {
        SCOPED_TRACE(line.name);
        names.push_back(line.name);
        ASSERT_TRUE(stdfs::is_regular_file(m_site / line.name));
        EXPECT_EQ(line.size, std::to_string(stdfs::file_size(m_site / line.name)));
        EXPECT_EQ(line.key, Md5Sum(m_site / line.name));
        EXPECT_EQ(line.sha256, Sha256Sum(m_site / line.name));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.b.zip", "app.zip", "readme.txt"}));
    EXPECT_EQ(ReadFile(m_site / "readme.txt"), "hello, this is the readme of the release\n");
}

// A mode keeps only the owner's execute and write bits (what git and a read-only release agree
// on); the group's and others' bits come from whoever checked the tree out.
TEST_F(PublishTest, PackageHoldsTheFolderTreeWithFoldersFirstAndTheModesEveryCheckoutAgreesOn) {
    ASSERT_EQ(Publish(m_site).exitCode, 0);
    const std::vector<toolstest::ZippedEntry> entries = ZipListing::Read(m_site / "app.zip");

    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"bin-x/", "bin-x/other", "bin/", "bin/tool", "data/", "data/info.txt"}));

    const std::map<std::string, std::uint32_t> modes = {
        {"bin-x/", 040755},    {"bin-x/other", 0100644}, {"bin/", 040755},
        {"bin/tool", 0100755}, {"data/", 040755},        {"data/info.txt", 0100444},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.versionMadeBy, (3u << 8) | 20);
        EXPECT_EQ(entry.externalAttributes >> 16, modes.at(entry.name));
        const bool isFolder = entry.name.back() == '/';
        EXPECT_EQ((entry.externalAttributes & 0x10u) != 0, isFolder);
        EXPECT_EQ((entry.externalAttributes & 0x01u) != 0, entry.name == "data/info.txt");  // read-only
        if (!isFolder) {
            EXPECT_EQ(entry.data, ReadFile(m_release / "app" / entry.name));
        }
    }
}

// The files' own times (set apart in SetUp) never reach the package.
TEST_F(PublishTest, EveryEntryCarriesSourceDateEpochOrElseTheEarliestZipTime) {
    struct Case {
        std::optional<std::string> sourceDateEpoch;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 315532800}, {"", 315532800}, {"1750000001", 1750000001}, {"315532800", 315532800}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].sourceDateEpoch.value_or("unset"));
        testsupport::ScopedEnvironment variable("SOURCE_DATE_EPOCH", cases[i].sourceDateEpoch);
        const stdfs::path site = m_temp / ("site" + std::to_string(i));
        ASSERT_EQ(Publish(site).exitCode, 0);
        for (const auto& entry : ZipListing::Read(site / "app.zip")) {
            EXPECT_EQ(ZipListing::ExtendedModificationTime(entry.localExtra), cases[i].expected) << entry.name;
            EXPECT_EQ(entry.dosDate, publish::PackageWriter::DosDateTime(cases[i].expected)) << entry.name;
        }
    }
}

TEST_F(PublishTest, SourceDateEpochThatIsNoTimeAnEntryCanHoldIsRefused) {
    for (const char* value : {"17e8", "-5", " 1700000000", "315532799", "2147483648", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        testsupport::ScopedEnvironment variable("SOURCE_DATE_EPOCH", std::string(value));
        const ChildProcess::Result result = Publish(m_site);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("refused: SOURCE_DATE_EPOCH="), std::string::npos) << result.err;
        EXPECT_FALSE(stdfs::exists(m_site));
    }
}

// What a fresh checkout, a copy or a touch does to a tree: new times, a looser umask.
TEST_F(PublishTest, SameContentsGiveTheSameDigestsWhateverTheTimesAndTheCopy) {
    ASSERT_EQ(Publish(m_site).exitCode, 0);
    const stdfs::path copy = m_temp / "copy";
    stdfs::copy(m_release, copy, stdfs::copy_options::recursive);
    for (const auto& entry : stdfs::recursive_directory_iterator(copy))
        stdfs::permissions(entry.path(), stdfs::perms::group_write, stdfs::perm_options::add);
    SetTimes(copy, 1234567890);
    SetTimes(m_release, 1111111111);

    const stdfs::path fromCopy = m_temp / "from-copy";
    const stdfs::path again = m_temp / "again";
    ASSERT_EQ(Publish(fromCopy, copy).exitCode, 0);
    ASSERT_EQ(Publish(again).exitCode, 0);
    ASSERT_EQ(ManifestReading::Lines(m_site / "update.xml").size(), 3u);
    for (const stdfs::path& other : {fromCopy, again}) {
        SCOPED_TRACE(other);
        ASSERT_EQ(FolderNames(other), FolderNames(m_site));
        for (const std::string& name : FolderNames(m_site))  // the serial follows the clock
            EXPECT_EQ(WithoutSerial(ReadFile(other / name)), WithoutSerial(ReadFile(m_site / name))) << name;
    }
}

TEST_F(PublishTest, ChineseNamesReachTheManifestAndThePackageInUtf8) {
    WriteFile(m_release / "地图.txt", "the map of the first level, long enough\n");
    WriteFile(m_release / "关卡" / "第一关.map", "level one\n");
    WriteFile(m_release / "关卡" / "readme", "plain\n");
    ASSERT_EQ(Publish(m_site).exitCode, 0);

    std::vector<std::string> names;
    for (const ManifestLine& line : ManifestReading::Lines(m_site / "update.xml")) names.push_back(line.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.b.zip", "app.zip", "readme.txt", "关卡.zip", "地图.txt"}));
    EXPECT_EQ(ReadFile(m_site / "地图.txt"), "the map of the first level, long enough\n");

    // Only a name beyond ASCII carries the flag, so packages of ASCII names keep their bytes.
    struct Expected {
        const char* name;
        unsigned utf8Flag;
    } expected[] = {{"readme", 0}, {"第一关.map", 0x800}};
    const std::vector<toolstest::ZippedEntry> entries = ZipListing::Read(m_site / "关卡.zip");
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].flags & 0x800u, expected[i].utf8Flag) << entries[i].name;
    }
    for (const auto& entry : ZipListing::Read(m_site / "app.zip")) EXPECT_EQ(entry.flags & 0x800u, 0u) << entry.name;

    // Another reader takes the flag the same way.
    TempFolder unpacked;
    const ChildProcess::Result unzip =
        ChildProcess::Run("/usr/bin/unzip", {"-q", (m_site / "关卡.zip").string(), "-d", unpacked.Path().string()});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.err;
    EXPECT_EQ(ReadFile(unpacked / "第一关.map"), "level one\n");
}

TEST_F(PublishTest, ArchiveReadsBackWithAnIndependentTool) {
    ASSERT_EQ(Publish(m_site).exitCode, 0);
    // With -t unzip unpacks every entry in memory and compares its checksum without writing files,
    // and a damaged entry gives a non-zero exit code.
    const ChildProcess::Result test = ChildProcess::Run("/usr/bin/unzip", {"-tq", (m_site / "app.zip").string()});
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
    const ChildProcess::Result listing = ChildProcess::Run("/usr/bin/zipinfo", {(m_site / "app.zip").string()});
    // zipinfo shows the permissions from the upper half of the attributes and "unx" from the host
    // byte, so these two lines confirm both fields through a reader that shares no code with the
    // tool.
    EXPECT_NE(listing.out.find("-rwxr-xr-x"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("unx"), std::string::npos) << listing.out;
}

TEST_F(PublishTest, FolderWithADotIsPublishedWithAWarning) {
    const ChildProcess::Result result = Publish(m_site);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("warning: a.b:"), std::string::npos) << result.err;
    const auto entries = ZipListing::Read(m_site / "a.b.zip");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "f.txt");  // relative to the package's own folder
}

TEST_F(PublishTest, RepublishingReplacesItemsAndLeavesOtherFilesAlone) {
    ASSERT_EQ(Publish(m_site).exitCode, 0);
    WriteFile(m_site / "unrelated.txt", "kept");
    WriteFile(m_release / "readme.txt", "hello again, the readme of the next release\n");

    const ChildProcess::Result result = Publish(m_site);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(m_site / "readme.txt"), "hello again, the readme of the next release\n");
    EXPECT_EQ(ReadFile(m_site / "unrelated.txt"), "kept");
    EXPECT_EQ(FolderNames(m_site),
              (std::set<std::string>{"a.b.zip", "app.zip", "readme.txt", "unrelated.txt", "update.xml"}));
    for (const ManifestLine& line : ManifestReading::Lines(m_site / "update.xml")) {
        EXPECT_EQ(line.key, Md5Sum(m_site / line.name)) << line.name;
        EXPECT_EQ(line.sha256, Sha256Sum(m_site / line.name)) << line.name;
    }
}

TEST_F(PublishTest, EmptyReleaseGivesAnEmptyManifest) {
    const stdfs::path empty = m_temp / "empty";
    stdfs::create_directory(empty);
    const ChildProcess::Result result = ChildProcess::Run(kPublish, {"--new-site", empty.string(), m_site.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(ManifestReading::Lines(m_site / "update.xml").empty());
}

// ---------------------------------------------------------------------------------------------
// Refusals: exit code 2, the file and the rule named, the site untouched

struct RefusalCase {
    const char* label;
    // Builds the offending part of the release. The second path is a file outside the release,
    // which the symbolic link cases use as their target.
    std::function<void(const stdfs::path& release, const stdfs::path& outside)> make;
    const char* named;  // the offending path as the message shows it
    const char* rule;   // a phrase of the rule
};

// Each case adds one offender to an otherwise acceptable release and publishes over a site that
// already has content. The one bad item must hold back everything, the acceptable file included.
TEST(PublishRefusal, ReleasesTheUpdaterWouldNotTakeAreRefusedAndTheSiteIsLeftAlone) {
    auto file = [](const std::string& name) {
        // The name is captured by copy because the inner function runs later, when the argument of
        // the outer one is gone. The text is 35 bytes long, so the rule against bodies under 22
        // bytes cannot be what refuses these files.
        return [name](const stdfs::path& release, const stdfs::path&) {
            WriteFile(release / name, "a file long enough for the updater\n");
        };
    };
    // Has to outlive the table, as the row for this name keeps only the pointer from c_str().
    const std::string longChinese = Repeat("长", 16);  // 32 bytes of code page 936
    // The limit applies to the name as served: 28 letters p and ".zip" make 32 characters, one too
    // many, though the folder's own name would fit.
    const std::vector<RefusalCase> cases = {
        {"colon", file("a:b"), "a:b", "colon"},
        {"dot-dot component", file("..\\evil"), "..\\evil", "'..'"},
        {"long name", file(std::string(32, 'n')), "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", "at most 31"},
        {"long package name", file(std::string(28, 'p') + "/f"), "pppppppppppppppppppppppppppp", "at most 31"},
        {"space", file("a b"), "a b", "a space"},
        {"hash", file("a#b"), "a#b", "'#'"},
        {"percent", file("50%"), "50%", "'%'"},
        {"control character", file("a\tb"), "a\tb", "control character"},
        {"no GBK form", file("\xEA\xB0\x80.txt"), "\xEA\xB0\x80.txt", "has no GBK form"},
        {"no GBK form inside a package", file("app/\xF0\x9F\x98\x80"), "app/\xF0\x9F\x98\x80", "has no GBK form"},
        {"Chinese name too long for the queue record", file(longChinese), longChinese.c_str(), "at most 31"},
        {"backslash inside a package", file("app/a\\b"), "app/a\\b", "backslash"},
        {"symlink at the top",
         [](const stdfs::path& release, const stdfs::path& outside) {
             // The target exists, so the refusal is for being a link and not for pointing nowhere.
             stdfs::create_symlink(outside, release / "link");
         },
         "link", "symbolic link"},
        {"symlink inside a package",
         [](const stdfs::path& release, const stdfs::path& outside) {
             // A link can be created only in a folder that exists, and writing this file makes the
             // app folder.
             WriteFile(release / "app" / "ok", "x");
             stdfs::create_symlink(outside, release / "app" / "link");
         },
         "app/link", "symbolic link"},
        {"plain file named .zip", file("prebuilt.ZIP"), "prebuilt.ZIP", "unpacked"},
        {"manifest's own name", file("Update.xml"), "Update.xml", "manifest's own name"},
        {"signature's own name", file("update.XML.sig"), "update.XML.sig", "signature's own name"},
        {"names differing in case only",
         [](const stdfs::path& release, const stdfs::path&) {
             // The two files can exist side by side only on a file system that tells letter case
             // apart. 'D' sorts before 'd', and the message is expected to name the later one.
             // Both end in .txt, which keeps them clear of the rule about plain .zip files.
             WriteFile(release / "Data.zip.txt", "a file long enough for the updater\n");
             WriteFile(release / "data.ZIP.txt", "another file long enough for it\n");
         },
         "data.ZIP.txt", "letter case"},
        {"body the updater takes for an error reply",
         [](const stdfs::path& release, const stdfs::path&) {
             // Exactly one byte below the limit of 22, and without a line break that would bring
             // it up to it.
             WriteFile(release / "tiny.txt", "21 bytes of text.....");
         },
         "tiny.txt", "fewer than 22 bytes"},
        {"file that starts like an error page",
         [](const stdfs::path& release, const stdfs::path&) {
             WriteFile(release / "page.htm", "<html><body>a page that is long enough</body></html>");
         },
         "page.htm", "error page"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case keeps the offender of one case from causing the refusal of
        // the next.
        TempFolder temp;
        const stdfs::path release = temp / "release";
        const stdfs::path site = temp / "site";
        WriteFile(release / "fine.txt", "a fine file, long enough for the updater\n");
        WriteFile(temp / "outside.txt", "outside");
        c.make(release, temp / "outside.txt");
        WriteFile(site / "update.xml", "the old manifest");
        // The release has a different fine.txt, so finding "old" here afterwards proves that
        // acceptable items are not copied before the whole release has been checked.
        WriteFile(site / "fine.txt", "old");

        const ChildProcess::Result result = ChildProcess::Run(kPublish, {release.string(), site.string()});

        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        // The colon after the path makes the match end where the name ends, so a message that
        // shows only the start of the path or a longer one does not pass.
        EXPECT_NE(result.err.find(std::string("refused: ") + c.named + ":"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.rule), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("no manifest was written"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(site / "update.xml"), "the old manifest");
        EXPECT_EQ(ReadFile(site / "fine.txt"), "old");
        // Rules out packages or temporary files left behind by a run that was refused midway.
        EXPECT_EQ(FolderNames(site), (std::set<std::string>{"fine.txt", "update.xml"}));
    }
}

TEST(PublishRefusal, EveryProblemIsListedAtOnce) {
    TempFolder temp;
    WriteFile(temp / "release" / "a:b", "x");
    WriteFile(temp / "release" / "c d", "x");
    const ChildProcess::Result result =
        ChildProcess::Run(kPublish, {(temp / "release").string(), (temp / "site").string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("refused: a:b:"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("refused: c d:"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("the site folder does not exist"), std::string::npos) << result.err;
    EXPECT_FALSE(stdfs::exists(temp / "site"));
}

TEST(PublishRefusal, FoldersThatOverlapOrDoNotExist) {
    TempFolder temp;
    WriteFile(temp / "release" / "f", "a file long enough for the updater\n");
    struct Case {
        std::vector<std::string> args;
        const char* phrase;
    };
    const std::string release = (temp / "release").string();
    const std::vector<Case> cases = {
        {{"--new-site", release, (temp / "release" / "site").string()}, "one inside the other"},
        {{"--new-site", release, release}, "one inside the other"},
        {{"--new-site", release, temp.Path().string()}, "one inside the other"},
        {{"--new-site", (temp / "missing").string(), (temp / "site").string()}, "release folder does not exist"},
        // A mistyped site folder is not made into a new site.
        {{release, (temp / "sitte").string()}, "sitte: the site folder does not exist; give --new-site"},
    };
    for (const Case& c : cases) {
        const ChildProcess::Result result = ChildProcess::Run(kPublish, c.args);
        EXPECT_EQ(result.exitCode, 2) << c.args[c.args.size() - 1] << ": " << result.err;
        EXPECT_NE(result.err.find(c.phrase), std::string::npos) << result.err;
    }
    EXPECT_EQ(FolderNames(temp.Path()), std::set<std::string>{"release"});
    EXPECT_EQ(FolderNames(temp / "release"), std::set<std::string>{"f"});
}

TEST(PublishUsage, HelpExplainsAndBadUsageIsRefused) {
    const ChildProcess::Result help = ChildProcess::Run(kPublish, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* topic : {"update.xml", "<item name=", "31 characters", "symbolic links", "Exit codes",
                              "sha256=", "serial=", "--new-key", "--sign", "--expires", "update.xml.sig",
                              "PublicKey=", "<removed name=", "SOURCE_DATE_EPOCH", "--unsigned", "--no-expiry",
                              "--new-site", "--dry-run", "--json"})
        EXPECT_NE(help.out.find(topic), std::string::npos) << topic;

    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"only-one"},
                                                 {"a", "b", "c"},
                                                 {"--bogus", "b"},
                                                 {"--new-key"},
                                                 {"--new-key", "k", "extra"},
                                                 {"--new-key", "k", "a", "b"},
                                                 {"--sign", "a", "b"},
                                                 {"a", "b", "--sign"},
                                                 {"--expires", "a", "b"},
                                                 {"--help", "a"}}) {
        const ChildProcess::Result result = ChildProcess::Run(kPublish, args);
        EXPECT_EQ(result.exitCode, 2) << args.size() << " arguments";
        EXPECT_NE(result.err.find("usage:"), std::string::npos);
    }

    struct Case {
        std::vector<std::string> args;
        const char* phrase;
    };
    const std::vector<Case> cases = {
        {{"release", "site", "extra"}, "unexpected argument \"extra\": only a release folder and a site folder"},
        {{"release"}, "a release folder and a site folder are needed"},
        {{"--sign", "key", "--unsigned", "a", "b"}, "--sign and --unsigned exclude each other"},
        {{"--expires", "+30d", "--no-expiry", "a", "b"}, "--expires and --no-expiry exclude each other"},
        {{"--version", "a"}, "--version goes alone"},
    };
    for (const Case& c : cases) {
        const ChildProcess::Result result = ChildProcess::Run(kPublish, c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.phrase), std::string::npos) << result.err;
    }
}

}  // namespace
