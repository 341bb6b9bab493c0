/*
 * Checks GetFileMD5() on real files in a temporary folder, with fixed and random contents, and on
 * paths it must refuse. Write() makes a file and returns its path, which the test then digests.
 * Where md5sum is available its answer is compared too, so a mistake shared by GetFileMD5() and
 * Md5 would still show. Refusals are expected as fs::FileException.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "updater/digest/FileDigest.h"
#include "updater/digest/Md5.h"

namespace {

// md5sum is a tool of the Linux host; on Windows our own MD5 over the bytes is the one reference.
#ifdef _WIN32
constexpr const char* kMd5sum = nullptr;
#else
constexpr const char* kMd5sum = "/usr/bin/md5sum";
#endif

class FileDigestTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        return testsupport::WriteFile(m_dir / name, bytes).string();
    }

    // The digest as the system's md5sum tool computes it, independent of our code.
    static std::optional<std::string> Md5sum(const std::string& path) {
        if (kMd5sum == nullptr) return std::nullopt;
        const testsupport::ChildProcess::Result result = testsupport::ChildProcess::Run(kMd5sum, {path});
        if (result.exitCode != 0 || result.out.size() < 32) ADD_FAILURE() << "md5sum failed: " << result.err;
        // The tool prints the digest first, as 32 hex characters, and the file name after it.
        // ADD_FAILURE() above does not leave the function, but substr() from position 0 is valid
        // even on empty output.
        return result.out.substr(0, 32);
    }

    testsupport::TempFolder m_dir;
};

TEST_F(FileDigestTest, EmptyFileGivesTheDigestOfNothing) {
    EXPECT_EQ(GetFileMD5(Write("empty", "")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(FileDigestTest, SizesAroundTheReadSizeMatchMd5sum) {
    // A fixed seed, so a failing size fails again with the same bytes.
    std::mt19937 random(42);
    for (std::size_t size : {1023u, 1024u, 1025u, 65535u, 65536u, 65537u, 3u * 1024 * 1024 + 17}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = char(random());
        const std::string path = Write("data-" + std::to_string(size), bytes);
        if (const std::optional<std::string> reference = Md5sum(path)) {
            EXPECT_EQ(GetFileMD5(path), *reference) << size << " bytes";
        }
        EXPECT_EQ(GetFileMD5(path), Md5::HexOf(bytes.data(), bytes.size())) << size << " bytes";
    }
}

TEST_F(FileDigestTest, MissingFileRaisesTheFileException) {
    try {
        GetFileMD5((m_dir / "absent").string());
        FAIL() << "no exception";
    } catch (const fs::FileException& e) {
        EXPECT_EQ(e.m_cause, fs::FileException::fileNotFound);
    }
}

TEST_F(FileDigestTest, FileHeldOpenForWritingCannotBeDigested) {
    const std::string path = Write("busy", "still being written");
    // The writer itself denies nobody, so the refusal expected below has to come from the digest's
    // own way of opening the file.
    fs::File writer(path, fs::File::modeWrite | fs::File::shareDenyNone);
    EXPECT_THROW(GetFileMD5(path), fs::FileException);
    writer.Close();
    // With the writer closed the same path works; 19 is the length of the text.
    EXPECT_EQ(GetFileMD5(path), Md5::HexOf("still being written", 19));
}

TEST_F(FileDigestTest, FolderIsNotDigested) { EXPECT_THROW(GetFileMD5(m_dir.Path().string()), fs::FileException); }

}  // namespace
