// Records of files below one folder: the same answers as asking by the whole path, whatever lies
// at the name (file, folder, link, nothing, a Chinese name) and whether the folder could be opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/fs/FileStat.h"
#include "platform/fs/FileStatReader.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

namespace stdfs = std::filesystem;

// "数据.dat" in code page 936, the form names take inside the program.
const std::string kChineseName = "\xCA\xFD\xBE\xDD.dat";

class FileStatReaderTest : public ::testing::Test {
protected:
    FileStatReaderTest() {
        testsupport::WriteFile(m_folder / "plain.dat", "plain bytes");
        testsupport::WriteFile(m_folder / "sub" / "nested.dat", "nested");
        testsupport::WriteFile(m_folder / stdfs::path(u8"数据.dat"), "chinese");
        std::error_code error;
        stdfs::create_symlink(m_folder / "plain.dat", m_folder / "link.dat", error);
        if (!error) stdfs::create_symlink(m_folder / "nowhere.dat", m_folder / "dangling.dat", error);
        m_linksMade = !error;
    }

    std::string Folder() const { return m_folder.Path().string() + "/"; }

    testsupport::TempFolder m_folder;
    bool m_linksMade = false;  // not every system lets a test make symbolic links
};

TEST_F(FileStatReaderTest, GivesWhatTheWholePathGives) {
    const fs::FileStatReader reader(Folder());
    for (const std::string& name : {std::string("plain.dat"), std::string("sub/nested.dat"), std::string("sub"),
                                    std::string("link.dat"), std::string("dangling.dat"), std::string("missing.dat"),
                                    std::string("sub/missing/x.dat"), kChineseName, std::string("bad\xFF\xFFname")}) {
        SCOPED_TRACE(name);
        const std::optional<fs::FileStat> expected = fs::GetFileStat(Folder() + name);
        EXPECT_EQ(reader.Get(name), expected);
    }
    // The answers are real ones, not two empty ones alike.
    ASSERT_TRUE(reader.Get("plain.dat").has_value());
    EXPECT_TRUE(reader.Get("plain.dat")->regular);
    EXPECT_EQ(reader.Get("plain.dat")->size, 11u);
    if (m_linksMade) {
        ASSERT_TRUE(reader.Get("link.dat").has_value());
        EXPECT_EQ(reader.Get("link.dat")->fileId, reader.Get("plain.dat")->fileId);  // links are followed
    }
    EXPECT_FALSE(reader.Get("sub")->regular);
    EXPECT_EQ(reader.Get(kChineseName)->size, 7u);
    EXPECT_FALSE(reader.Get("missing.dat").has_value());
}

TEST_F(FileStatReaderTest, AFolderThatCannotBeOpenedIsAskedByWholePaths) {
    const std::string missingFolder = Folder() + "not-there/";
    const fs::FileStatReader reader(missingFolder);
    EXPECT_FALSE(reader.Get("plain.dat").has_value());
    // A folder given as a file's path: the names below it do not exist either way.
    const fs::FileStatReader onAFile(Folder() + "plain.dat/");
    EXPECT_EQ(onAFile.Get("x"), fs::GetFileStat(Folder() + "plain.dat/x"));
    // The folder made later is seen, as the whole path would see it.
    testsupport::WriteFile(m_folder / "not-there" / "plain.dat", "late");
    ASSERT_TRUE(reader.Get("plain.dat").has_value());
    EXPECT_EQ(reader.Get("plain.dat")->size, 4u);
}

}  // namespace
