/*
 * Compares the results of the path string functions with literal strings, and runs the existence
 * checks against a real temporary folder. The name tests are driven by one table, so a new path
 * shape needs one new row with its five expected results. Paths are byte strings in which either
 * slash separates folders, and a two-byte character may hold a backslash byte that does not.
 */
#include "platform/fs/Path.h"

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

struct NameCase {
    const char* path;
    // What follows the last separator; empty when the path ends in one, as "a/b/" does.
    const char* fileName;
    // Runs from the last dot of the file name and includes it: "a.b.zip" gives ".zip", and "name."
    // gives the dot alone.
    const char* extension;
    const char* withoutExtension;
    // An extension is replaced and a missing one appended, so "a/b/" becomes "a/b/.EX_".
    const char* renamedToEx_;
    // Loses its trailing separator, except that the root stays "/". Empty when the path has no
    // separator.
    const char* folder;
};

const NameCase kNameCases[] = {
    {"a.b.zip", "a.b.zip", ".zip", "a.b", "a.b.EX_", ""},
    {"/opt/q/Quillarn", "Quillarn", "", "/opt/q/Quillarn", "/opt/q/Quillarn.EX_", "/opt/q"},
    {"/opt/q/Quillarn.exe", "Quillarn.exe", ".exe", "/opt/q/Quillarn", "/opt/q/Quillarn.EX_", "/opt/q"},
    {"dir.v2/file", "file", "", "dir.v2/file", "dir.v2/file.EX_", "dir.v2"},     // folder dot ignored
    {"dir.v2\\file", "file", "", "dir.v2\\file", "dir.v2\\file.EX_", "dir.v2"},  // either separator
    {"C:\\game\\data.pak", "data.pak", ".pak", "C:\\game\\data", "C:\\game\\data.EX_", "C:\\game"},
    {"name.", "name.", ".", "name", "name.EX_", ""},
    {".hidden", ".hidden", ".hidden", "", ".EX_", ""},
    {"a/b/", "", "", "a/b/", "a/b/.EX_", "a/b"},
    {"/file.txt", "file.txt", ".txt", "/file", "/file.EX_", "/"},
    {"", "", "", "", ".EX_", ""},
    {"\xD5\xFD\xD4\xDA.ini", "\xD5\xFD\xD4\xDA.ini", ".ini", "\xD5\xFD\xD4\xDA", "\xD5\xFD\xD4\xDA.EX_", ""},
    // 0xB0 0x5C is one character (U+7668) whose second byte is the same as '\\': no separator.
    {"\xB0\x5C.txt", "\xB0\x5C.txt", ".txt", "\xB0\x5C", "\xB0\x5C.EX_", ""},
    {"maps/\xB0\x5C", "\xB0\x5C", "", "maps/\xB0\x5C", "maps/\xB0\x5C.EX_", "maps"},
    {"\xB0\x5C\\a.b", "a.b", ".b", "\xB0\x5C\\a", "\xB0\x5C\\a.EX_", "\xB0\x5C"},
};

TEST(Path, NamesAndExtensions) {
    for (const auto& c : kNameCases) {
        // The rows share the same five checks, so a failure has to name its path.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs::FindFileName(c.path), c.fileName);
        EXPECT_EQ(fs::FindExtension(c.path), c.extension);
        EXPECT_EQ(fs::RemoveExtension(c.path), c.withoutExtension);
        EXPECT_EQ(fs::RenameExtension(c.path, ".EX_"), c.renamedToEx_);
        EXPECT_EQ(fs::RemoveFileSpec(c.path), c.folder);
    }
}

TEST(Path, AddExtensionOnlyWhenNone) {
    EXPECT_EQ(fs::AddExtension("/opt/q/Quillarn", ".INI"), "/opt/q/Quillarn.INI");
    // An extension that is already there wins, even if it differs from the one offered.
    EXPECT_EQ(fs::AddExtension("/opt/q/Quillarn.exe", ".INI"), "/opt/q/Quillarn.exe");
    EXPECT_EQ(fs::AddExtension("/opt/q.d/Quillarn", ".INI"), "/opt/q.d/Quillarn.INI");
}

TEST(Path, SeparatorsAndJoining) {
    EXPECT_EQ(fs::WithTrailingSeparator("/opt/q"), "/opt/q/");
    EXPECT_EQ(fs::WithTrailingSeparator("/opt/q/"), "/opt/q/");
    EXPECT_EQ(fs::WithTrailingSeparator("C:\\q\\"), "C:\\q\\");
    // Empty stays empty: a slash added here would turn "no folder" into the root.
    EXPECT_EQ(fs::WithTrailingSeparator(""), "");
    EXPECT_EQ(fs::Combine("/opt/q", "a.txt"), "/opt/q/a.txt");
    // Both sides bring a separator and one is left.
    EXPECT_EQ(fs::Combine("/opt/q/", "/a.txt"), "/opt/q/a.txt");
    EXPECT_EQ(fs::Combine("", "a.txt"), "a.txt");
    // A folder name ending in a character whose second byte is 0x5C still needs its separator.
    EXPECT_EQ(fs::WithTrailingSeparator("/opt/\xB0\x5C"), "/opt/\xB0\x5C/");
    EXPECT_EQ(fs::Combine("/opt/\xB0\x5C", "a.txt"), "/opt/\xB0\x5C/a.txt");
}

TEST(Path, ExistenceChecks) {
    testsupport::TempFolder temp;
    ASSERT_TRUE(std::filesystem::is_directory(temp.Path()));
    testsupport::WriteFile(temp / "f", "x");
    EXPECT_TRUE(fs::PathFileExists((temp / "f").string()));
    EXPECT_FALSE(fs::PathIsDirectory((temp / "f").string()));
    // A folder counts as existing too; PathIsDirectory is what tells it from a file.
    EXPECT_TRUE(fs::PathFileExists(temp.Path().string()));
    EXPECT_TRUE(fs::PathIsDirectory(temp.Path().string()));
    EXPECT_FALSE(fs::PathFileExists((temp / "missing").string()));
    EXPECT_FALSE(fs::PathIsDirectory((temp / "missing").string()));
    EXPECT_FALSE(fs::PathFileExists(""));
}

}  // namespace
