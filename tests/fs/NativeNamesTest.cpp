// Names are code page 936 inside and UTF-8 on disk. The checks look at the disk with the
// system's own calls, never through the layer under test.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/Error.h"
#include "platform/fs/File.h"
#include "platform/fs/FileStat.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Folder.h"
#include "platform/fs/NativeName.h"
#include "platform/fs/Path.h"
#include "platform/fs/Profile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

// Everything in a folder as the system names it, sorted.
std::vector<std::string> DiskNames(const std::string& folder) {
    // A folder that cannot be opened gives the same empty list as an empty one, which is why the
    // tests first assert that their folder exists.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir() gives names in no particular order; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// One name as the program holds it, with the name that must then be found on disk.
struct NameCase {
    const char* label;
    std::string cp936;
    std::optional<std::string> onDisk;  // nullopt: refused, nothing may be made
};

// In the third row the second byte of the character is 0x5C, the code of a backslash; taken byte
// by byte it would look like a path separator. The last three rows have no valid reading: 0xFF
// starts no character, 0xB5 at the end lacks its second byte, and 0x20 cannot be a second byte.
const NameCase kNames[] = {
    {"ascii", "readme.txt", "readme.txt"},
    {"chinese", "\xB5\xD8\xCD\xBC.txt", "地图.txt"},
    {"second byte like a backslash", "\xB0\x5C.txt", "\xE7\x99\xA8.txt"},
    {"euro sign single byte", "\x80.txt", "€.txt"},
    {"invalid bytes", "\xFF\xFE.txt", std::nullopt},
    {"lead byte cut off", "map\xB5", std::nullopt},
    {"trail byte out of range", "\x81\x20.txt", std::nullopt},
};

// One way of putting something at a name; true when it says it did.
struct Writer {
    const char* label;
    std::function<bool(const std::string& folder, const std::string& name)> write;
};

// Each entry takes a different way through the layer to create a name, so one that skipped the
// conversion would show by the raw bytes it leaves on disk. A new function that creates files or
// folders belongs in this table.
const Writer kWriters[] = {
    {"File",
     [](const std::string& folder, const std::string& name) {
         fs::File file;
         if (!file.Open(fs::Combine(folder, name), fs::File::modeCreate | fs::File::modeWrite)) return false;
         file.Write("data", 4);
         file.Close();
         return true;
     }},
    {"Folder::CreateNewFile",
     [](const std::string& folder, const std::string& name) {
         auto dir = fs::Folder::Open(folder);
         if (!dir) return false;
         fs::OutputFile out = dir->CreateNewFile(name, fs::Access::PublicFile());
         // Close() counts as well, so the entry reports success only after opening, writing and
         // closing have all worked.
         return out.IsOpen() && out.Write("data", 4) && out.Close();
     }},
    {"Folder::CreateSubfolders",
     [](const std::string& folder, const std::string& name) {
         auto dir = fs::Folder::Open(folder);
         return dir && dir->CreateSubfolders(name);
     }},
    {"CreateFolder",
     [](const std::string& folder, const std::string& name) { return fs::CreateFolder(fs::Combine(folder, name)); }},
    {"WriteIniString",
     [](const std::string& folder, const std::string& name) {
         return fs::WriteIniString("Version", "maps", "1", fs::Combine(folder, name));
     }},
    {"MovePath",
     [](const std::string& folder, const std::string& name) {
         const std::string source = fs::Combine(folder, "source.tmp");
         testsupport::WriteFile(source, "data");
         const bool moved = fs::MovePath(source, fs::Combine(folder, name), fs::moveReplaceExisting);
         // After a refused move the source is still there and would spoil the check for an empty
         // folder. After a successful one there is nothing left to unlink, and the failing call
         // does no harm.
         unlink(source.c_str());
         return moved;
     }},
};

TEST(NativeNames, WritersMakeTheUtf8NameOrNothing) {
    for (const Writer& writer : kWriters) {
        for (const NameCase& c : kNames) {
            SCOPED_TRACE(std::string(writer.label) + ", " + c.label);
            // A new folder for each pair of writer and name, so the listing below shows what this
            // one call made.
            testsupport::TempFolder temp;
            ASSERT_TRUE(std::filesystem::is_directory(temp.Path()));
            // Clears the record, or an "unnamable" left by an earlier round could pass for this
            // one's.
            fs::RecordError(fs::Error::none);
            const bool written = writer.write(temp.Path().string(), c.cp936);
            if (c.onDisk) {
                EXPECT_TRUE(written);
                // The whole listing is compared, so a leftover helper file or a second, wrongly
                // named entry fails too.
                EXPECT_EQ(DiskNames(temp.Path().string()), std::vector<std::string>{*c.onDisk});
            } else {
                EXPECT_FALSE(written);
                EXPECT_EQ(fs::LastError(), fs::Error::unnamable);
                EXPECT_EQ(DiskNames(temp.Path().string()), std::vector<std::string>{});
            }
        }
    }
}

TEST(NativeNames, ReadersFindTheUtf8Name) {
    for (const NameCase& c : kNames) {
        // Refused names have no file on disk that could be looked for.
        if (!c.onDisk) continue;
        SCOPED_TRACE(c.label);
        testsupport::TempFolder temp;
        ASSERT_TRUE(std::filesystem::is_directory(temp.Path()));
        const std::string file = fs::Combine(temp.Path().string(), c.cp936);
        // The file is made under its UTF-8 name, then looked up below under the code page 936 one.
        testsupport::WriteFile(temp / *c.onDisk, "[Version]\nmaps=7\n");
        EXPECT_TRUE(fs::PathFileExists(file));
        EXPECT_FALSE(fs::PathIsDirectory(file));
        const auto stat = fs::GetFileStat(file);
        ASSERT_TRUE(stat.has_value());
        EXPECT_TRUE(stat->regular);
        // The default is empty, so "7" can only have come from the file.
        EXPECT_EQ(fs::ReadIniString("Version", "maps", "", file), "7");
        fs::File opened;
        EXPECT_TRUE(opened.Open(file, fs::File::modeRead));
        EXPECT_EQ(opened.GetFilePath(), file);  // the object keeps the name as it was given
        opened.Close();
        // The way back: the UTF-8 name on disk has to be listed with the very bytes the program
        // started from.
        EXPECT_EQ(fs::ListDirectory(temp.Path().string()), std::vector<std::string>{c.cp936});
        EXPECT_TRUE(fs::RemoveFile(file));
        EXPECT_EQ(DiskNames(temp.Path().string()), std::vector<std::string>{});
    }
}

TEST(NativeNames, FolderOperationsOnChineseNames) {
    testsupport::TempFolder temp;
    ASSERT_TRUE(std::filesystem::is_directory(temp.Path()));
    const std::string levels = fs::Combine(temp.Path().string(), "\xB9\xD8\xBF\xA8");  // 关卡
    const std::string staged = fs::Combine(temp.Path().string(), "\xB9\xD8\xBF\xA8.new");
    ASSERT_TRUE(fs::CreateFolder(levels));
    ASSERT_TRUE(fs::CreateFolder(staged));
    // Only the staged folder gets a file, so its place afterwards tells whether the two were
    // exchanged.
    testsupport::WriteFile(temp / "关卡.new/第一关.map", "new");
    EXPECT_TRUE(fs::ExchangePaths(levels, staged));
    EXPECT_EQ(testsupport::ReadFile(temp / "关卡/第一关.map"), "new");
    // After the exchange this name holds the old, empty folder; deleting it leaves just the new
    // one.
    EXPECT_TRUE(fs::DeleteTree(staged));
    EXPECT_EQ(DiskNames(temp.Path().string()), std::vector<std::string>{"关卡"});
    EXPECT_FALSE(fs::RemoveFolder(levels));                                            // not empty
    // The name is given in code page 936, though the file was made under its UTF-8 name.
    EXPECT_TRUE(fs::RemoveFile(fs::Combine(levels, "\xB5\xDA\xD2\xBB\xB9\xD8.map")));  // 第一关.map
    EXPECT_TRUE(fs::RemoveFolder(levels));
    EXPECT_EQ(DiskNames(temp.Path().string()), std::vector<std::string>{});
}

TEST(NativeNames, NamesWithoutACodePageFormAreLeftOutOfListings) {
    struct Case {
        const char* label;
        const char* onDisk;
    } cases[] = {
        {"character outside GBK", "\xEA\xB0\x80.txt"},                // a Hangul syllable
        {"bytes that are not UTF-8", "\xB5\xD8\xCD\xBC.txt"},         // written raw by an old tool
        {"character that would vanish", "地图\xF3\xA0\x80\x81.txt"},  // a tag character: would list as 地图.txt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempFolder temp;
        ASSERT_TRUE(std::filesystem::is_directory(temp.Path()));
        testsupport::WriteFile(temp / c.onDisk, "x");
        // A good name beside the bad one: the listing has to leave out the bad entry and still go
        // on to this one.
        testsupport::WriteFile(temp / "地图.txt", "x");
        fs::RecordError(fs::Error::none);
        // Exactly one entry. In the third case a conversion that dropped the tag character would
        // list the same name twice, and opening it would reach the wrong file.
        EXPECT_EQ(fs::ListDirectory(temp.Path().string()), std::vector<std::string>{"\xB5\xD8\xCD\xBC.txt"});
        // The list alone does not show that something was left out; the recorded error does.
        EXPECT_EQ(fs::LastError(), fs::Error::unnamable);
    }
}

TEST(NativeNames, CurrentFolderComesBackInCodePage936) {
    testsupport::TempFolder temp;
    ASSERT_TRUE(std::filesystem::is_directory(temp.Path()));
    // The current folder belongs to the whole process, so it is kept here and put back at the end,
    // before the temporary folder goes.
    const std::string saved = fs::GetCurrentFolder();
    ASSERT_FALSE(saved.empty());
    // Both folders are made with the system's own call, which takes the bytes as they are; the
    // second name could not be written in code page 936 at all.
    ASSERT_EQ(mkdir((temp / "地图").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((temp / "\xEA\xB0\x80").c_str(), 0755), 0);

    const std::string chinese = fs::Combine(temp.Path().string(), "\xB5\xD8\xCD\xBC");
    ASSERT_TRUE(fs::SetCurrentFolder(chinese));
    EXPECT_EQ(fs::GetCurrentFolder(), chinese);

    // Entered by chdir() directly, because SetCurrentFolder() takes a code page 936 name and this
    // folder has none.
    ASSERT_EQ(chdir((temp / "\xEA\xB0\x80").c_str()), 0);
    fs::RecordError(fs::Error::none);
    EXPECT_EQ(fs::GetCurrentFolder(), "");  // has no name inside: unknown, not a wrong name
    EXPECT_EQ(fs::LastError(), fs::Error::unnamable);

    EXPECT_FALSE(fs::SetCurrentFolder(fs::Combine(temp.Path().string(), "\xFF")));
    ASSERT_TRUE(fs::SetCurrentFolder(saved));
}

TEST(NativeNames, RefusalIsExplainedByTheFileException) {
    testsupport::TempFolder temp;
    ASSERT_TRUE(std::filesystem::is_directory(temp.Path()));
    fs::File file;
    fs::FileException error;
    const std::string name = fs::Combine(temp.Path().string(), "\xFF.txt");
    // With an exception object passed in, Open() returns false and fills the object in, so the
    // details can be checked without a catch.
    ASSERT_FALSE(file.Open(name, fs::File::modeCreate | fs::File::modeWrite, &error));
    EXPECT_EQ(error.m_cause, fs::FileException::badPath);
    // EILSEQ is the system's code for an invalid byte sequence.
    EXPECT_EQ(error.m_lOsError, EILSEQ);
    EXPECT_EQ(error.m_error, fs::Error::unnamable);
    // The name is reported as the caller gave it, not in a converted form.
    EXPECT_EQ(error.m_strFileName, name);
    EXPECT_NE(error.GetErrorMessage().find("has no form"), std::string::npos) << error.GetErrorMessage();
}

TEST(NativeNames, ConversionFunctions) {
    // Plain ASCII comes through unchanged, and a backslash stays a backslash: the conversion does
    // not touch separators.
    EXPECT_EQ(fs::ToNativeName("a/b\\c.txt"), std::optional<std::string>("a/b\\c.txt"));
    EXPECT_EQ(fs::ToNativeName("\xB9\xD8\xBF\xA8/\xB5\xDA\xD2\xBB\xB9\xD8.map"),
              std::optional<std::string>("关卡/第一关.map"));
    // The same path in the other direction, so the pair of functions is checked as a round trip.
    EXPECT_EQ(fs::FromNativeName("关卡/第一关.map"),
              std::optional<std::string>("\xB9\xD8\xBF\xA8/\xB5\xDA\xD2\xBB\xB9\xD8.map"));
    fs::RecordError(fs::Error::none);
    // The length is needed: built from the literal alone, the string would stop at the zero byte
    // and hold just "a".
    EXPECT_EQ(fs::ToNativeName(std::string("a\0b", 3)), std::nullopt);  // would end the name early
    // A different error from "unnamable": the bytes are valid text, but not usable as a name.
    EXPECT_EQ(fs::LastError(), fs::Error::badName);
    const fs::NativePath withNul(std::string("a\0b", 3));
    // NativePath does not throw on such a name; Valid() is how its user finds out.
    EXPECT_FALSE(withNul.Valid());
}

}  // namespace
