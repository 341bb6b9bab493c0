#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "updater/digest/FileDigest.h"
#include "updater/digest/Md5.h"

namespace {

class FileDigestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("quillarn-digest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const auto path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The digest as the system's md5sum tool computes it, independent of our code.
    static std::string Md5sum(const std::string& path)
    {
        std::string command = "md5sum '" + path + "'";
        FILE* pipe = popen(command.c_str(), "r");
        char out[33] = {};
        if (!pipe || fread(out, 1, 32, pipe) != 32)
            ADD_FAILURE() << "md5sum failed";
        if (pipe)
            pclose(pipe);
        return out;
    }

    std::filesystem::path m_dir;
};

TEST_F(FileDigestTest, EmptyFileGivesTheDigestOfNothing)
{
    EXPECT_EQ(GetFileMD5(Write("empty", "")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(FileDigestTest, SizesAroundTheReadSizeMatchMd5sum)
{
    std::mt19937 random(42);
    for (std::size_t size : {1023u, 1024u, 1025u, 65535u, 65536u, 65537u, 3u * 1024 * 1024 + 17}) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = char(random());
        const std::string path = Write("data-" + std::to_string(size), bytes);
        EXPECT_EQ(GetFileMD5(path), Md5sum(path)) << size << " bytes";
        EXPECT_EQ(GetFileMD5(path), Md5::HexOf(bytes.data(), bytes.size())) << size << " bytes";
    }
}

TEST_F(FileDigestTest, MissingFileRaisesTheFileException)
{
    try {
        GetFileMD5((m_dir / "absent").string());
        FAIL() << "no exception";
    } catch (const fs::FileException& e) {
        EXPECT_EQ(e.m_cause, fs::FileException::fileNotFound);
    }
}

TEST_F(FileDigestTest, FileHeldOpenForWritingCannotBeDigested)
{
    const std::string path = Write("busy", "still being written");
    fs::File writer(path, fs::File::modeWrite | fs::File::shareDenyNone);
    EXPECT_THROW(GetFileMD5(path), fs::FileException);
    writer.Close();
    EXPECT_EQ(GetFileMD5(path), Md5::HexOf("still being written", 19));
}

TEST_F(FileDigestTest, FolderIsNotDigested)
{
    EXPECT_THROW(GetFileMD5(m_dir.string()), fs::FileException);
}

}  // namespace
