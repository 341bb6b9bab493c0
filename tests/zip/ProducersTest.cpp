// Archives written by the zip tools packages really come from, made at test time from one source
// tree and unpacked with ExtractZip: the unpacked tree must equal the source, byte for byte, empty
// files and empty folders included. A producer whose command is missing is skipped.
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/zip/ZipFixture.h"
#include "updater/zip/ExtractZip.h"
#include "updater/zip/ZipResult.h"

using namespace ziptest;
namespace sfs = std::filesystem;

namespace {

const std::string kWriter = std::string(QUILLARN_SOURCE_DIR) + "/tests/zip/write_zip.py";

struct Producer {
    const char* name;
    const char* tool;     // the command that must be there
    std::string command;  // run in the source folder; OUT stands for the archive's path
    bool filesOnly;       // the tool stores only the plain files named to it, no folders
};

void PrintTo(const Producer& producer, std::ostream* out) { *out << producer.name; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::vector<Producer> Producers() {
    const std::string py = "python3 " + Quoted(kWriter) + " ";
    return {
        {"zip_deflated", "zip", "zip -q -r OUT .", false},
        {"zip_stored", "zip", "zip -q -r -0 OUT .", false},
        {"zip_forced_zip64", "zip", "zip -q -r -fz OUT .", false},
        {"zip_forced_zip64_stored", "zip", "zip -q -r -fz -0 OUT .", false},
        {"zip_to_a_pipe", "zip", "zip -q -r - . > OUT", false},
        {"zip_to_a_pipe_zip64", "zip", "zip -q -r -fz - . > OUT", false},
        {"zip_forced_descriptors", "zip", "zip -q -r -fd OUT .", false},
        {"7z_deflated", "7z", "7z a -tzip -bd OUT . > /dev/null", false},
        {"7z_stored", "7z", "7z a -tzip -mx=0 -bd OUT . > /dev/null", false},
        {"bsdtar_auto", "bsdtar", "bsdtar -a -cf OUT .", false},
        {"bsdtar_stored", "bsdtar", "bsdtar --options zip:compression=store -a -cf OUT .", false},
        {"bsdtar_zip64", "bsdtar", "bsdtar --options zip:zip64 -a -cf OUT .", false},
        {"bsdtar_zip64_stored", "bsdtar", "bsdtar --options zip:zip64,zip:compression=store -a -cf OUT .", false},
        {"python_stored", "python3", py + "stored . OUT", false},
        {"python_deflated", "python3", py + "deflated . OUT", false},
        {"python_stored_unseekable", "python3", py + "stored-stream . OUT", false},
        {"python_deflated_unseekable", "python3", py + "deflated-stream . OUT", false},
        {"python_stored_zip64", "python3", py + "stored-zip64 . OUT", false},
        {"python_deflated_zip64", "python3", py + "deflated-zip64 . OUT", false},
        {"descriptors_without_signature", "python3", py + "descriptor-nosig . OUT", false},
        {"jar_deflated", "jar", "jar cfM OUT .", false},
        {"jar_stored", "jar", "jar cfM0 OUT .", false},
        {"fastjar_deflated", "fastjar", "fastjar cfM OUT .", false},
        {"fastjar_stored", "fastjar", "fastjar cfM0 OUT .", false},
        {"minizip_deflated", "minizip", "minizip -o -9 OUT * > /dev/null", true},
        {"minizip_stored", "minizip", "minizip -o -0 OUT * > /dev/null", true},
    };
}

bool CommandExists(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) == 0;
}

std::string WithArchive(std::string command, const std::string& archive) {
    for (size_t at = command.find("OUT"); at != std::string::npos; at = command.find("OUT", at))
        command.replace(at, 3, Quoted(archive));
    return command;
}

// Empty files and folders at several depths, data below and above the reader's block sizes, and
// text that deflate shrinks next to bytes it cannot.
void MakeSourceTree(const std::string& root, bool filesOnly) {
    WriteFile(root + "/empty.bin", "");
    WriteFile(root + "/hello.txt", "hello\n");
    WriteFile(root + "/random.bin", PseudoRandomBytes(70000, 12));
    if (filesOnly) return;
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "line " + std::to_string(i) + "\n";
    sfs::create_directories(root + "/text/deeper");
    sfs::create_directories(root + "/text/empty-inner");
    sfs::create_directories(root + "/empty-top");
    WriteFile(root + "/text/lines.txt", lines);
    WriteFile(root + "/text/deeper/empty-too", "");
    WriteFile(root + "/text/deeper/random.bin", PseudoRandomBytes(140000, 13));
}

void ExpectSameTree(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> tree = TreeOf(expected);
    ASSERT_EQ(TreeOf(actual), tree);
    for (const std::string& path : tree) {
        if (path.back() == '/') continue;
        EXPECT_EQ(ReadFile(actual + "/" + path), ReadFile(expected + "/" + path)) << path;
    }
}

class ProducerTest : public ZipTest, public ::testing::WithParamInterface<Producer> {};

TEST_P(ProducerTest, UnpacksTheSourceTreeExactly) {
    const Producer& producer = GetParam();
    if (!CommandExists(producer.tool)) GTEST_SKIP() << producer.tool << " is not installed";
    const std::string source = MakeFolder("source");
    MakeSourceTree(source, producer.filesOnly);
    const std::string archive = Path("package.zip");
    const std::string command = "cd " + Quoted(source) + " && " + WithArchive(producer.command, archive);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::string dest = Path("installed");
    ASSERT_EQ(ExtractZip(archive.c_str(), dest.c_str()), kZipOk) << command;
    ExpectSameTree(source, dest);
}

INSTANTIATE_TEST_SUITE_P(RealTools, ProducerTest, ::testing::ValuesIn(Producers()),
                         [](const ::testing::TestParamInfo<Producer>& info) { return std::string(info.param.name); });

// Producers that write entries for no folder that holds a file: every file must still land in its
// folder, Chinese names included where the producer flags its names as UTF-8.
struct NoFolderEntriesProducer {
    const char* name;
    const char* tool;
    std::string command;
    bool keepsEmptyFolders;  // it writes an entry for a folder only when the folder is empty
    bool flagsUtf8Names;
};

void PrintTo(const NoFolderEntriesProducer& producer, std::ostream* out) { *out << producer.name; }

std::vector<NoFolderEntriesProducer> NoFolderEntriesProducers() {
    const std::string py = "python3 " + Quoted(kWriter) + " ";
    return {
        {"zip_without_folder_entries", "zip", "zip -q -r -D OUT .", false, false},
        {"python_files_only", "python3", py + "files-only . OUT", false, true},
        {"dotnet_archiver", "python3", py + "dotnet . OUT", true, true},
        {"dotnet_archiver_backslashes", "python3", py + "dotnet-backslashes . OUT", true, true},
    };
}

void MakeNestedTree(const std::string& root, bool chineseNames) {
    WriteFile(root + "/top.txt", "top\n");
    sfs::create_directories(root + "/a/b");
    sfs::create_directories(root + "/a/c/d");
    sfs::create_directories(root + "/a/empty");
    WriteFile(root + "/a/b/file.txt", "file\n");
    WriteFile(root + "/a/c/d/random.bin", PseudoRandomBytes(20000, 21));
    if (!chineseNames) return;
    const std::string level = sfs::path(u8"关卡").string();
    sfs::create_directories(root + "/" + level);
    WriteFile(root + "/" + level + "/" + sfs::path(u8"第一关.map").string(), "map\n");
}

class NoFolderEntriesTest : public ZipTest, public ::testing::WithParamInterface<NoFolderEntriesProducer> {};

TEST_P(NoFolderEntriesTest, EveryFileLandsInItsFolder) {
    const NoFolderEntriesProducer& producer = GetParam();
    if (!CommandExists(producer.tool)) GTEST_SKIP() << producer.tool << " is not installed";
    const std::string source = MakeFolder("source");
    MakeNestedTree(source, producer.flagsUtf8Names);
    const std::string archive = Path("package.zip");
    const std::string command = "cd " + Quoted(source) + " && " + WithArchive(producer.command, archive);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    if (!producer.keepsEmptyFolders) sfs::remove(source + "/a/empty");

    const std::string dest = Path("installed");
    ASSERT_EQ(ExtractZip(archive.c_str(), dest.c_str()), kZipOk) << command;
    ExpectSameTree(source, dest);
}

INSTANTIATE_TEST_SUITE_P(RealTools, NoFolderEntriesTest, ::testing::ValuesIn(NoFolderEntriesProducers()),
                         [](const ::testing::TestParamInfo<NoFolderEntriesProducer>& info) {
                             return std::string(info.param.name);
                         });

// With Zip64 sizes the library leaves the checksum to the reader: damaged data must still fail.
TEST_F(ZipTest, DamagedDataBehindZip64SizesFails) {
    if (!CommandExists("zip")) GTEST_SKIP() << "zip is not installed";
    const std::string source = MakeFolder("source");
    MakeSourceTree(source, true);
    const std::string archive = Path("package.zip");
    ASSERT_EQ(std::system(("cd " + Quoted(source) + " && zip -q -fz -0 " + Quoted(archive) + " random.bin").c_str()),
              0);
    std::string bytes = ReadFile(archive);
    const std::string random = ReadFile(source + "/random.bin");
    const size_t data = bytes.find(random.substr(0, 64));
    ASSERT_NE(data, std::string::npos);
    bytes[data + 1000] ^= 0x01;
    WriteFile(archive, bytes);
    EXPECT_EQ(ExtractZip(archive.c_str(), Path("installed").c_str()), kZipReadFailed);
}

}  // namespace
