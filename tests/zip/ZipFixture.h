#pragma once
// Archives and folders made by the tests themselves: archives are written with minizip's zip
// writer (so attributes, "version made by", times and extra fields are under control) and then
// damaged byte by byte where a test needs that.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace ziptest {

constexpr uint16_t kMadeByDos = 0x0014;   // host 0 (MS-DOS), version 2.0
constexpr uint16_t kMadeByUnix = 0x031E;  // host 3 (Unix), version 3.0

// 2024-05-17 13:45:30 as an MS-DOS date (upper half) and time (lower half).
constexpr uint32_t kDosDateTime = (((2024u - 1980u) << 9 | 5u << 5 | 17u) << 16) | (13u << 11 | 45u << 5 | 15u);

struct ArchiveEntry {
    std::string name;
    std::string data;
    uint32_t externalAttributes = 0;
    uint16_t versionMadeBy = kMadeByDos;
    uint32_t dosDateTime = kDosDateTime;
    std::string localExtra;
    std::string centralExtra;
    bool deflate = true;
    // Raw entries are stored as given in data (already compressed when deflate is set), with the
    // size and checksum below instead of the true ones.
    bool raw = false;
    uint64_t rawUncompressedSize = 0;
    uint32_t rawCrc = 0;
};

ArchiveEntry FileEntry(std::string name, std::string data, uint32_t externalAttributes = 0);
ArchiveEntry FolderEntry(std::string name, uint32_t externalAttributes = 0x10);
// Unix-made entry whose upper half is the given mode.
ArchiveEntry UnixEntry(std::string name, std::string data, uint32_t mode);

void WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries);

// One extra-field block: 2-byte tag, 2-byte size, data.
std::string ExtraBlock(uint16_t tag, const std::string& data);
// An extended-timestamp ("UT") block with the given flags and times, in flag order.
std::string TimestampBlock(uint8_t flags, const std::vector<uint32_t>& unixTimes);

std::string RawDeflate(const std::string& data);
uint32_t Crc32(const std::string& data);
std::string PseudoRandomBytes(size_t size, uint32_t seed);

using testsupport::ReadFile;
using testsupport::WriteFile;

// Seconds since 1970 of a UTC calendar time (the standard library's civil calendar), and the
// FILETIME-like value of the same moment.
int64_t UnixSecondsOfUtc(int year, int month, int day, int hour, int minute, int second);
uint64_t FileTimeOfUtc(int year, int month, int day, int hour, int minute, int second);
uint64_t FileTimeOfUnix(int64_t seconds);

// What the system records of a file, read without following a link at path (one reader per OS).
// Permission bits exist on POSIX only; on Windows the read-only attribute stands for a missing
// owner write bit, so a check through PermissionsMatch holds the same rule on both.
testing::AssertionResult PermissionsMatch(const std::string& path, unsigned posixMode);
bool IsSymbolicLink(const std::string& path);
int64_t LastWriteSeconds(const std::string& path);
int64_t LastAccessSeconds(const std::string& path);
// Makes a symbolic link; false where the system lets this process make none (Windows without
// the privilege), and the test then skips what needs one.
bool MakeSymbolicLink(const std::string& target, const std::string& link, bool toFolder);
inline constexpr const char* kNoSymbolicLinks = "this process may make no symbolic links here";

// Every path below folder, relative, sorted; folders end with '/'.
std::vector<std::string> TreeOf(const std::string& folder);

// A fresh folder per test, removed afterwards; the current folder is restored as well.
class ZipTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    std::string Root() const { return m_folder.Path().string(); }
    std::string MakeFolder(const std::string& name) const;

private:
    testsupport::TempFolder m_folder;
    std::filesystem::path m_savedCurrent;
};

}  // namespace ziptest
