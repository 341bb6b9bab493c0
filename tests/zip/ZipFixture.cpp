/*
 * Supplies the archives, test data and folder listings the zip tests share. Entries are described
 * as ArchiveEntry values, and WriteArchive passes them one by one to minizip, so a test can set
 * attributes, extra fields or ready-made compressed data directly. Library failures are thrown as
 * exceptions, which ends the test instead of letting it run on a broken archive. ZipTest brackets
 * each test by saving and restoring the current folder.
 */
#include "tests/zip/ZipFixture.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace ziptest {

ArchiveEntry FileEntry(std::string name, std::string data, uint32_t externalAttributes) {
    ArchiveEntry entry;
    entry.name = std::move(name);
    entry.data = std::move(data);
    entry.externalAttributes = externalAttributes;
    return entry;
}

ArchiveEntry FolderEntry(std::string name, uint32_t externalAttributes) {
    ArchiveEntry entry;
    entry.name = std::move(name);
    entry.externalAttributes = externalAttributes;
    entry.deflate = false;
    return entry;
}

// The mode fills the upper half of the attributes, so 0100644 becomes 0x81A40000. The creator has
// to be set as well, because it tells a reader that those bits are a Unix mode.
ArchiveEntry UnixEntry(std::string name, std::string data, uint32_t mode) {
    ArchiveEntry entry = FileEntry(std::move(name), std::move(data), mode << 16);
    entry.versionMadeBy = kMadeByUnix;
    return entry;
}

namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

void AddEntry(zipFile zip, const ArchiveEntry& entry) {
    zip_fileinfo info{};
    info.dosDate = entry.dosDateTime;
    info.external_fa = entry.externalAttributes;
    const int method = entry.deflate ? Z_DEFLATED : 0;
    const int level = entry.deflate ? Z_DEFAULT_COMPRESSION : 0;
    // With raw set, minizip stores the data as given but still records the method, so the data
    // must already be deflated. Negative window bits mean a deflate stream without a zlib header,
    // the form zip uses and RawDeflate produces.
    Check(zipOpenNewFileInZip4_64(
              zip, entry.name.c_str(), &info, entry.localExtra.data(), static_cast<uInt>(entry.localExtra.size()),
              entry.centralExtra.data(), static_cast<uInt>(entry.centralExtra.size()), nullptr, method, level,
              entry.raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, entry.versionMadeBy, 0, 0) == ZIP_OK,
          "zipOpenNewFileInZip4_64");
    if (!entry.data.empty())
        Check(zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK,
              "zipWriteInFileInZip");
    // For raw data minizip cannot work out the original size and checksum, so the entry supplies
    // them. Wrong values are accepted, which is how a test makes damaged entries.
    if (entry.raw)
        Check(zipCloseFileInZipRaw64(zip, entry.rawUncompressedSize, entry.rawCrc) == ZIP_OK, "zipCloseFileInZipRaw");
    else
        Check(zipCloseFileInZip(zip) == ZIP_OK, "zipCloseFileInZip");
}

}  // namespace

// Replaces an archive already at the path and keeps the order of the entries. Only zipClose writes
// the central directory, without which the file cannot be opened as an archive.
void WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    Check(zip != nullptr, "zipOpen64");
    for (const ArchiveEntry& entry : entries) AddEntry(zip, entry);
    Check(zipClose(zip, nullptr) == ZIP_OK, "zipClose");
}

// Tag and length come low byte first: tag 1 with 8 bytes of data starts 01 00 08 00. The length
// has 16 bits, so data must stay below 65536 bytes.
std::string ExtraBlock(uint16_t tag, const std::string& data) {
    std::string block;
    block += static_cast<char>(tag & 0xFF);
    block += static_cast<char>(tag >> 8);
    block += static_cast<char>(data.size() & 0xFF);
    block += static_cast<char>(data.size() >> 8);
    return block + data;
}

// Flags 1 with the time 1000 gives the data 01 E8 03 00 00. The flags are not checked against the
// number of times, so the caller has to keep them in step.
std::string TimestampBlock(uint8_t flags, const std::vector<uint32_t>& unixTimes) {
    std::string data(1, static_cast<char>(flags));
    for (uint32_t time : unixTimes)
        for (int shift = 0; shift < 32; shift += 8) data += static_cast<char>((time >> shift) & 0xFF);
    return ExtraBlock(0x5455, data);
}

std::string RawDeflate(const std::string& data) {
    z_stream stream{};
    Check(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK, "deflateInit2");
    // deflateBound covers the worst case, so a single call with Z_FINISH is enough. The buffer is
    // then cut to what was written, and the result is checked only after the stream is released.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    Check(result == Z_STREAM_END, "deflate");
    return out;
}

uint32_t Crc32(const std::string& data) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The same seed gives the same bytes on every run. A state of 0 would stay 0 forever, so seed 0 is
// replaced by 1 and yields the same bytes as seed 1.
std::string PseudoRandomBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed ? seed : 1;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

// 11644473600 seconds lie between 1601 and 1970, and each holds 10000000 units. Earlier seconds
// would wrap around to huge values.
uint64_t FileTimeOfUnix(int64_t seconds) { return static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL; }

// Calendar arithmetic in UTC, so the machine's time zone has no influence.
int64_t UnixSecondsOfUtc(int year, int month, int day, int hour, int minute, int second) {
    const std::chrono::sys_days date{std::chrono::year(year) / month / day};
    const std::chrono::seconds timeOfDay = std::chrono::hours(hour) + std::chrono::minutes(minute) +
                                           std::chrono::seconds(second);
    return std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch() + timeOfDay).count();
}

uint64_t FileTimeOfUtc(int year, int month, int day, int hour, int minute, int second) {
    return FileTimeOfUnix(UnixSecondsOfUtc(year, month, day, hour, minute, second));
}

std::vector<std::string> TreeOf(const std::string& folder) {
    std::vector<std::string> paths;
    namespace sfs = std::filesystem;
    // The iteration order is unspecified, hence the sort below. Links are listed but not entered,
    // and as is_directory follows a link, is_symlink is needed to keep the slash off it. A missing
    // folder throws.
    for (const auto& item : sfs::recursive_directory_iterator(folder)) {
        std::string relative = item.path().lexically_relative(folder).generic_string();
        if (item.is_directory() && !item.is_symlink()) relative += '/';
        paths.push_back(relative);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

void ZipTest::SetUp() {
    m_savedCurrent = std::filesystem::current_path();
    ASSERT_TRUE(std::filesystem::is_directory(m_folder.Path()));
}

void ZipTest::TearDown() {
    std::error_code ignored;
    // The error code overload keeps a folder that has vanished from throwing during teardown.
    std::filesystem::current_path(m_savedCurrent, ignored);
}

// Missing parents are made as well, and a folder that already exists is no error.
std::string ZipTest::MakeFolder(const std::string& name) const {
    const std::string path = Path(name);
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace ziptest
