#include "platform/fs/Path.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

struct NameCase {
    const char* path;
    const char* fileName;
    const char* extension;
    const char* withoutExtension;
    const char* renamedToEx_;
    const char* folder;
};

const NameCase kNameCases[] = {
    {"a.b.zip", "a.b.zip", ".zip", "a.b", "a.b.EX_", ""},
    {"/opt/q/Quillarn", "Quillarn", "", "/opt/q/Quillarn", "/opt/q/Quillarn.EX_", "/opt/q"},
    {"/opt/q/Quillarn.exe", "Quillarn.exe", ".exe", "/opt/q/Quillarn", "/opt/q/Quillarn.EX_", "/opt/q"},
    {"dir.v2/file", "file", "", "dir.v2/file", "dir.v2/file.EX_", "dir.v2"},        // folder dot ignored
    {"dir.v2\\file", "file", "", "dir.v2\\file", "dir.v2\\file.EX_", "dir.v2"},      // either separator
    {"C:\\game\\data.pak", "data.pak", ".pak", "C:\\game\\data", "C:\\game\\data.EX_", "C:\\game"},
    {"name.", "name.", ".", "name", "name.EX_", ""},
    {".hidden", ".hidden", ".hidden", "", ".EX_", ""},
    {"a/b/", "", "", "a/b/", "a/b/.EX_", "a/b"},
    {"/file.txt", "file.txt", ".txt", "/file", "/file.EX_", "/"},
    {"", "", "", "", ".EX_", ""},
    {"\xD5\xFD\xD4\xDA.ini", "\xD5\xFD\xD4\xDA.ini", ".ini", "\xD5\xFD\xD4\xDA", "\xD5\xFD\xD4\xDA.EX_", ""},
};

TEST(Path, NamesAndExtensions) {
    for (const auto& c : kNameCases) {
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
    EXPECT_EQ(fs::AddExtension("/opt/q/Quillarn.exe", ".INI"), "/opt/q/Quillarn.exe");
    EXPECT_EQ(fs::AddExtension("/opt/q.d/Quillarn", ".INI"), "/opt/q.d/Quillarn.INI");
}

TEST(Path, SeparatorsAndJoining) {
    EXPECT_EQ(fs::AddBackslash("/opt/q"), "/opt/q/");
    EXPECT_EQ(fs::AddBackslash("/opt/q/"), "/opt/q/");
    EXPECT_EQ(fs::AddBackslash("C:\\q\\"), "C:\\q\\");
    EXPECT_EQ(fs::AddBackslash(""), "");
    EXPECT_EQ(fs::Combine("/opt/q", "a.txt"), "/opt/q/a.txt");
    EXPECT_EQ(fs::Combine("/opt/q/", "/a.txt"), "/opt/q/a.txt");
    EXPECT_EQ(fs::Combine("", "a.txt"), "a.txt");
}

TEST(Path, ExistenceChecks) {
    fstest::TempFolder temp;
    ASSERT_TRUE(temp.Valid());
    fstest::WriteText(temp / "f", "x");
    EXPECT_TRUE(fs::PathFileExists(temp / "f"));
    EXPECT_FALSE(fs::PathIsDirectory(temp / "f"));
    EXPECT_TRUE(fs::PathFileExists(temp.Path()));
    EXPECT_TRUE(fs::PathIsDirectory(temp.Path()));
    EXPECT_FALSE(fs::PathFileExists(temp / "missing"));
    EXPECT_FALSE(fs::PathIsDirectory(temp / "missing"));
    EXPECT_FALSE(fs::PathFileExists(""));
}

}  // namespace
