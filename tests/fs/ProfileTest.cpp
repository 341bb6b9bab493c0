#include "platform/fs/Profile.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <optional>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

class ProfileTest : public ::testing::Test {
protected:
    // m_temp is built before SetUp runs. A fatal failure here keeps the test body from running
    // without a folder.
    void SetUp() override { ASSERT_TRUE(std::filesystem::is_directory(m_temp.Path())); }
    std::string Ini() const { return (m_temp / "settings.ini").string(); }
    testsupport::TempFolder m_temp;
};

// The blanks after "update", the tabs around the equals sign and the mixed line ends are what is
// being tested, so they must not be tidied. The second [download] differs from the first only in
// case and shows that the first section wins.
const char kSample[] =
    "; written by hand\n"
    "[Download]\n"
    "site1 = http://127.0.0.1:8080/update   \n"
    "Quoted=\"  spaced value  \"\n"
    "Single='single'\n"
    "Mismatch=\"half\n"
    "Empty=\n"
    "  Indented\t=\tyes  \n"
    "NoEquals\n"
    "dup=first\n"
    "dup=second\n"
    "\n"
    "[  Spaced Section  ]\n"
    "k=v\n"
    "[download]\n"
    "site1=from-the-second-section\n"
    "[Version]\r\n"
    "pkg=abc\r\n"
    "[messages]\n"
    "ErrorMsg=\xC7\xEB\xB5\xBD\n";

TEST_F(ProfileTest, ReadsWithTheReferenceRules) {
    testsupport::WriteFile(Ini(), kSample);
    struct Case {
        const char* section;
        const char* key;
        // Comes back when the key is not found. A key that is present with nothing after its
        // equals sign gives an empty string instead.
        const char* defaultValue;
        const char* expected;
    } cases[] = {
        {"Download", "site1", "", "http://127.0.0.1:8080/update"},
        {"DOWNLOAD", "SITE1", "", "http://127.0.0.1:8080/update"},  // names ignore case; first section wins
        {"Download", "Quoted", "", "  spaced value  "},             // quotes dropped, inside kept
        {"Download", "Single", "", "single"},
        {"Download", "Mismatch", "", "\"half"},  // unmatched quote stays
        {"Download", "Empty", "dflt", ""},       // present but empty is not missing
        {"Download", "Indented", "", "yes"},
        {"Download", "NoEquals", "dflt", "dflt"},
        {"Download", "dup", "", "first"},
        {"Spaced Section", "k", "", "v"},
        {"Version", "PKG", "", "abc"},                     // \r\n line ends
        {"messages", "ErrorMsg", "", "\xC7\xEB\xB5\xBD"},  // bytes passed through
        {"Download", "missing", "fallback", "fallback"},
        {"Missing", "site1", "fallback  ", "fallback"},  // default loses trailing blanks
        {"written by hand", "x", "d", "d"},              // a comment is not a section
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(fs::ReadIniString(c.section, c.key, c.defaultValue, Ini()), c.expected);
    }
}

TEST_F(ProfileTest, MissingFileGivesDefault) {
    EXPECT_EQ(fs::ReadIniString("Setup", "TempDir", "def", (m_temp / "none.ini").string()), "def");
    EXPECT_EQ(fs::ReadIniString("Setup", "TempDir", "def", m_temp.Path().string()), "def");  // a folder
}

// Leading blanks and a sign are accepted and reading stops at the first character that is no
// digit, so "-7x" gives -7. Without a leading number, as in "abc", or without the key, the default
// is returned.
TEST_F(ProfileTest, ReadsIntegers) {
    testsupport::WriteFile(Ini(), "[n]\na= 42\nb=-7x\nc=abc\n");
    EXPECT_EQ(fs::ReadIniInt("n", "a", 0, Ini()), 42);
    EXPECT_EQ(fs::ReadIniInt("n", "b", 0, Ini()), -7);
    EXPECT_EQ(fs::ReadIniInt("n", "c", 5, Ini()), 5);
    EXPECT_EQ(fs::ReadIniInt("n", "d", 9, Ini()), 9);
}

// A replaced line takes the key as the caller spells it and loses the blanks around the equals
// sign: "PKG = old" becomes "pkg=new". A new key goes right after a=1, ahead of the blank line and
// comment that follow. A missing section is added at the end, after the last line has been given a
// line end if it lacked one. New lines use the line end the file already has; a new file gets
// \r\n.
TEST_F(ProfileTest, WritesKeepEveryOtherLine) {
    struct Case {
        const char* name;
        // Empty stands for a file that does not exist, not for one of zero length.
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        {"new file", "", "Version", "pkg", "0123", "[Version]\r\npkg=0123\r\n"},
        {"replace in place", "; c\n[Version]\nA=1\nPKG = old\nB=2\n", "version", "pkg", "new",
         "; c\n[Version]\nA=1\npkg=new\nB=2\n"},
        {"append to section before blank lines", "[Version]\na=1\n\n; next\n[Other]\nx=y\n", "Version", "b", "2",
         "[Version]\na=1\nb=2\n\n; next\n[Other]\nx=y\n"},
        {"new section at the end", "[Other]\nx=y\n", "Version", "pkg", "v", "[Other]\nx=y\n[Version]\npkg=v\n"},
        {"no final line end", "[Other]\nx=y", "Version", "pkg", "v", "[Other]\nx=y\n[Version]\npkg=v\n"},
        {"crlf file stays crlf", "[Version]\r\na=1\r\n", "Version", "b", "2", "[Version]\r\na=1\r\nb=2\r\n"},
        {"first of duplicate sections", "[V]\na=1\n[v]\na=2\n", "V", "a", "3", "[V]\na=3\n[v]\na=2\n"},
        {"replace last line without end", "[V]\na=1", "V", "a", "2", "[V]\na=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before.empty()) {
            // The rows share one folder, so a file left by an earlier row has to go before this
            // one starts.
            fs::RemoveFile(Ini());
        } else {
            testsupport::WriteFile(Ini(), c.before);
        }
        ASSERT_TRUE(fs::WriteIniString(c.section, c.key, c.value, Ini()));
        EXPECT_EQ(testsupport::ReadFile(Ini()), c.after);
    }
}

TEST_F(ProfileTest, DeletingAKeyKeepsEveryOtherLine) {
    struct Case {
        const char* name;
        std::string before;
        const char* key;
        std::optional<std::string> after;  // nullopt: no file
    } cases[] = {
        {"one key of several", "; c\r\n[Version]\r\nmaps=1\r\nDATA = 2\r\n[Other]\r\ndata=3\r\n", "data",
         "; c\r\n[Version]\r\nmaps=1\r\n[Other]\r\ndata=3\r\n"},
        {"the first of two", "[Version]\nk=1\nk=2\n", "K", "[Version]\nk=2\n"},
        {"a key the section lacks", "[Other]\nk=1\n", "k", "[Other]\nk=1\n"},
        {"the last line, unterminated", "[Version]\na=1\nk=2", "k", "[Version]\na=1\n"},
        {"no file", "", "k", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::RemoveFile(Ini());
        if (!c.before.empty()) testsupport::WriteFile(Ini(), c.before);
        EXPECT_TRUE(fs::DeleteIniKey("version", c.key, Ini()));
        EXPECT_EQ(testsupport::ReadFileIfPresent(Ini()), c.after);
    }
}

TEST_F(ProfileTest, KeysOfASectionAreListedOnceInFileOrder) {
    testsupport::WriteFile(Ini(), "[Security]\n PublicKy = x\n; PublicKey=y\nCaFile=c\npublicky=z\nbare\n[Other]\nn=1\n");
    EXPECT_EQ(fs::ReadIniKeys("security", Ini()), (std::vector<std::string>{"PublicKy", "CaFile"}));
    EXPECT_TRUE(fs::ReadIniKeys("Missing", Ini()).empty());
    EXPECT_TRUE(fs::ReadIniKeys("Security", (m_temp / "none.ini").string()).empty());
}

// A carriage return that ends the file without its line feed belongs to the last line: a write
// elsewhere must keep that line byte for byte and so keep the value read from it.
TEST_F(ProfileTest, LoneCarriageReturnAtTheEndIsKept) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        // With "x=1\r" as the last line of a \n file, the lone \r does not make it a crlf file:
        // the line gets a \n behind its \r, and the new "y=2" ends in \n alone.
        std::string after;
        const char* keptKey;  // a key of section S whose value must read the same afterwards
    } cases[] = {
        {"other key replaced", "[S]\nx=1\ny=2\r", "S", "x", "3", "[S]\nx=3\ny=2\r", "y"},
        {"key appended after it", "[S]\nx=1\r", "S", "y", "2", "[S]\nx=1\r\ny=2\n", "x"},
        {"section appended after it", "[S]\nx=1\r\r", "T", "k", "v", "[S]\nx=1\r\r\n[T]\nk=v\n", "x"},
        {"crlf file", "[S]\r\nx=1\r\ny=2\r", "S", "z", "3", "[S]\r\nx=1\r\ny=2\r\nz=3\r\n", "y"},
        {"its own key replaced", "[S]\nx=1\ny=2\r", "S", "y", "5", "[S]\nx=1\ny=5\r", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(Ini(), c.before);
        // Taken before the write and compared with a second reading after it, so the check does
        // not depend on whether the reader counts the lone \r as part of the value.
        const std::string kept = fs::ReadIniString("S", c.keptKey, "<none>", Ini());
        ASSERT_TRUE(fs::WriteIniString(c.section, c.key, c.value, Ini()));
        EXPECT_EQ(testsupport::ReadFile(Ini()), c.after);
        EXPECT_EQ(fs::ReadIniString("S", c.keptKey, "<none>", Ini()), kept);
        EXPECT_EQ(fs::ReadIniString(c.section, c.key, "<none>", Ini()), c.value);
    }
}

TEST_F(ProfileTest, WrittenValuesReadBack) {
    ASSERT_TRUE(fs::WriteIniString("Version", "base", "d41d8cd98f00b204e9800998ecf8427e", Ini()));
    // The quotes are written as given and dropped on reading, so the value comes back without its
    // outer pair.
    ASSERT_TRUE(fs::WriteIniString("Version", "quoted", "\"x y\"", Ini()));
    // The reader takes the first match, so this write must replace the earlier line; one added
    // below it would leave the old value in force.
    ASSERT_TRUE(fs::WriteIniString("Version", "base", "0123456789abcdef0123456789abcdef", Ini()));
    EXPECT_EQ(fs::ReadIniString("version", "BASE", "", Ini()), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(fs::ReadIniString("Version", "quoted", "", Ini()), "x y");
}

TEST_F(ProfileTest, RefusesNamesThatWouldBreakTheFile) {
    const std::string before = "[A]\nk=v\n";
    testsupport::WriteFile(Ini(), before);
    // Each row would change how the file is parsed: an empty name, an equals sign that moves the
    // split between key and value, a bracket that ends the section name early, a line break that
    // starts a line of its own, or a semicolon that turns the key into a comment.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {{"", "k", "v"},   {"A", "", "v"},       {"A", "k=x", "v"}, {"A\n[B]", "k", "v"},
                 {"A]", "k", "v"}, {"A", "k", "v\nx=y"}, {"A", "k\r", "v"}, {"A", ";k", "v"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        EXPECT_FALSE(fs::WriteIniString(c.section, c.key, c.value, Ini()));
    }
    // One look after the loop is enough, as a refused row that had touched the file would still
    // show here.
    EXPECT_EQ(testsupport::ReadFile(Ini()), before);
}

TEST_F(ProfileTest, WriteFailsWithoutFolderAndLeavesNoTemporaryFiles) {
    // A write creates a missing file but not a missing folder.
    EXPECT_FALSE(fs::WriteIniString("A", "k", "v", (m_temp / "missing/settings.ini").string()));
    testsupport::WriteFile(Ini(), "[A]\n");
#ifndef _WIN32
    // Set by hand to a mode that a newly created file would not commonly get, so that keeping it
    // is visible.
    ASSERT_EQ(chmod(Ini().c_str(), 0640), 0);
#endif
    ASSERT_TRUE(fs::WriteIniString("A", "k", "v", Ini()));
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(stat(Ini().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the file keeps its permission bits
#endif
    // A single name rules out both a temporary file left by the write and a "missing" folder made
    // by the failed one.
    EXPECT_EQ(fs::ListDirectory(m_temp.Path().string()), std::vector<std::string>{"settings.ini"});
}

TEST_F(ProfileTest, WriteGoesThroughASymbolicLink) {
    testsupport::WriteFile(m_temp / "real.ini", "[A]\nk=old\n");
    std::error_code error;
    std::filesystem::create_symlink(m_temp / "real.ini", Ini(), error);
    // Creating links can need a privilege on Windows, so a refusal skips the test instead of
    // failing it.
    if (error) GTEST_SKIP() << "this system cannot make a file link here: " << error.message();
    ASSERT_TRUE(fs::WriteIniString("A", "k", "new", Ini()));
    EXPECT_EQ(testsupport::ReadFile(m_temp / "real.ini"), "[A]\nk=new\n");
    // Replacing the name instead of the file behind it would leave a plain file here and the old
    // text in real.ini.
    EXPECT_TRUE(std::filesystem::is_symlink(Ini()));
}

}  // namespace
