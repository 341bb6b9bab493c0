#include "tools/publish/PackageWriter.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include "platform/text/Text.h"
#include "tools/publish/Refusal.h"
#include "tools/publish/ReleaseScanner.h"
#include "tools/publish/WriteFailure.h"

namespace publish {

namespace {

// Unix mode bits in octal, then the MS-DOS attribute bits.
constexpr std::uint32_t kUnixDirectory = 0040000;
constexpr std::uint32_t kUnixRegular = 0100000;
constexpr std::uint32_t kUnixOwnerWrite = 0200;
constexpr std::uint32_t kDosReadOnly = 0x01;
constexpr std::uint32_t kDosDirectory = 0x10;
constexpr std::size_t kCopyBlock = 64 * 1024;
constexpr int kMemoryLevel = 8;  // zlib's default

// General purpose bit 11: the name is UTF-8. Set for names beyond ASCII only, so a package of
// ASCII names keeps the same bytes (and digest) it had before.
constexpr uLong kUtf8NameFlag = 0x0800;

uLong NameFlags(const std::string& name) { return text::IsAscii(name) ? 0 : kUtf8NameFlag; }

}  // namespace

// Runs only when the writer is destroyed without Finish, as after an exception. The result is
// ignored because a destructor has no good way to report it.
void PackageWriter::ZipCloser::operator()(void* zip) const { zipClose(zip, nullptr); }

PackageWriter::PackageWriter(const std::filesystem::path& zipPath, std::int64_t entryTime)
    : m_path(zipPath), m_entryTime(entryTime), m_zip(zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE)) {
    if (!m_zip) throw WriteFailure("cannot create " + zipPath.string());
}

void PackageWriter::Add(const PackageEntry& entry) {
    OpenEntry(entry);
    if (!entry.isDirectory) CopyData(entry);
    CloseEntry(entry);
}

void PackageWriter::Finish() {
    // The handle is released first because zipClose frees it even on failure; otherwise the
    // destructor would close it a second time. No Add may follow.
    if (zipClose(m_zip.release(), nullptr) != ZIP_OK) throw WriteFailure("cannot finish " + m_path.string());
}

void PackageWriter::OpenEntry(const PackageEntry& entry) {
    zip_fileinfo info{};
    info.dosDate = DosDateTime(m_entryTime);
    info.external_fa = ExternalAttributes(entry);
    const auto timestamp = ExtendedTimestamp(m_entryTime);
    const int method = entry.isDirectory ? 0 : Z_DEFLATED;
    const int level = entry.isDirectory ? 0 : Z_DEFAULT_COMPRESSION;
    const int result =
        zipOpenNewFileInZip4_64(m_zip.get(), entry.name.c_str(), &info, timestamp.data(), timestamp.size(),
                                timestamp.data(), timestamp.size(), nullptr, method, level, 0, -MAX_WBITS, kMemoryLevel,
                                Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy, NameFlags(entry.name), 0);
    if (result != ZIP_OK) throw WriteFailure("cannot add " + entry.name + " to " + m_path.string());
}

void PackageWriter::CopyData(const PackageEntry& entry) {
    std::ifstream input(entry.source, std::ios::binary);
    if (!input) throw WriteFailure("cannot read " + entry.source.string());
    std::vector<char> block(kCopyBlock);
    std::uintmax_t copied = 0;
    while (input) {
        input.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<unsigned>(input.gcount());
        // A file of 70000 bytes arrives as 65536 and then 4464, and the short read ends the loop.
        // A file that is empty or an exact multiple of the block ends here with a read of 0 bytes.
        if (got == 0) break;
        copied += got;
        // Counted while reading, since the file may have changed since it was scanned; tested
        // before the block is written.
        if (copied >= ReleaseScanner::kSizeLimit)
            throw Refusal({entry.source.string() + ": the file grew to 4 GiB or more while it was packed"});
        if (zipWriteInFileInZip(m_zip.get(), block.data(), got) != ZIP_OK)
            throw WriteFailure("cannot write " + entry.name + " into " + m_path.string());
    }
    // Reaching the end sets eof and fail too, so only bad tells a real read error apart.
    if (input.bad()) throw WriteFailure("cannot read " + entry.source.string());
}

void PackageWriter::CloseEntry(const PackageEntry& entry) {
    if (zipCloseFileInZip(m_zip.get()) != ZIP_OK)
        throw WriteFailure("cannot finish " + entry.name + " in " + m_path.string());
}

std::uint32_t PackageWriter::ExternalAttributes(const PackageEntry& entry) {
    const std::uint32_t type = entry.isDirectory ? kUnixDirectory : kUnixRegular;
    const std::uint32_t unixMode = type | (entry.permissions & 0777);
    // The lower, MS-DOS half says the same for readers that only look there.
    std::uint32_t dos = entry.isDirectory ? kDosDirectory : 0;
    if ((entry.permissions & kUnixOwnerWrite) == 0) dos |= kDosReadOnly;
    // A file with mode 0644 gives 0x81A40000, one with 0444 gives 0x81240001, and a directory with
    // 0755 gives 0x41ED0010.
    return unixMode << 16 | dos;
}

// The MS-DOS time is written in UTC: the updater's reader takes it without a time-zone
// conversion, and the package then does not depend on the publishing machine's zone.
unsigned long PackageWriter::DosDateTime(std::int64_t unixSeconds) {
    using namespace std::chrono;
    constexpr sys_days kFirst = year{1980} / January / 1;
    constexpr sys_days kLast = year{2107} / December / 31;
    const sys_seconds earliest = kFirst;
    const sys_seconds latest = sys_seconds(kLast) + hours(23) + minutes(59) + seconds(58);
    // The date field has 7 bits for years from 1980, and seconds are stored in steps of two, hence
    // the limit at 58. Clamping also keeps the result nonzero: minizip would take a zero dosDate
    // as absent and use the empty calendar fields instead.
    const sys_seconds when = std::clamp(sys_seconds(seconds(unixSeconds)), earliest, latest);

    const sys_days day = floor<days>(when);
    const year_month_day date(day);
    const hh_mm_ss<seconds> time(when - day);
    const unsigned long dosDate = (static_cast<unsigned long>(int(date.year()) - 1980) << 9) |
                                  (unsigned(date.month()) << 5) | unsigned(date.day());
    const unsigned long dosTime = (static_cast<unsigned long>(time.hours().count()) << 11) |
                                  (static_cast<unsigned long>(time.minutes().count()) << 5) |
                                  static_cast<unsigned long>(time.seconds().count() / 2);
    // For example, 2024-03-05 12:34:57 gives date 0x5865 and time 0x645C, together 0x5865645C; it
    // reads back as 12:34:56.
    return dosDate << 16 | dosTime;
}

// Tag "UT", 5 data bytes: flags (bit 0: modification time present), the time as 32-bit
// little-endian seconds since 1970 UTC.
std::array<unsigned char, 9> PackageWriter::ExtendedTimestamp(std::int64_t unixSeconds) {
    // Keeps the low 32 bits: 1700000000 is 0x6553F100, stored as 00 F1 53 65.
    const auto time = static_cast<std::uint32_t>(unixSeconds);
    return {'U',
            'T',
            5,
            0,
            1,
            static_cast<unsigned char>(time),
            static_cast<unsigned char>(time >> 8),
            static_cast<unsigned char>(time >> 16),
            static_cast<unsigned char>(time >> 24)};
}

}  // namespace publish
