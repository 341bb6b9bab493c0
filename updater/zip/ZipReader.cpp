#include "updater/zip/ZipReader.h"

#include <minizip/unzip.h>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>
#include <utility>

#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/text/Text.h"
#include "updater/rules/PathLimit.h"
#include "updater/zip/ArchiveInput.h"
#include "updater/zip/EntryAttributes.h"
#include "updater/zip/EntryName.h"
#include "updater/zip/EntryTimes.h"
#include "updater/zip/Zip64Sizes.h"

namespace {

constexpr size_t kCopyBlockSize = 16384;
constexpr size_t kMaxExtraField = 0xFFFF;
constexpr uint64_t kMinCentralHeader = 46;  // signature and fixed fields, empty name

unzFile Archive(void* handle) { return static_cast<unzFile>(handle); }

// The name ends with a separator (the second byte of a double-byte character is none, even 0x5C).
bool EndsWithSeparator(const char* name) {
    bool separator = false;
    for (; *name; ++name) {
        separator = fs::IsSeparator(*name);
        if (text::IsLeadByte(static_cast<unsigned char>(*name)) && name[1] != '\0') ++name;
    }
    return separator;
}

}  // namespace

ZipReader::ZipReader(std::string root, fs::Folder rootFolder)
    : m_root(std::move(root)), m_rootFolder(std::move(rootFolder)) {}

ZipReader::~ZipReader() {
    CloseEntryData();
    if (m_zip) unzClose(Archive(m_zip));
}

ZipReader* ZipReader::Open(const char* zipPath, int* code) {
    int result = kZipOk;
    auto fail = [&](int failure) -> ZipReader* {
        if (code) *code = failure;
        return nullptr;
    };
    if (!zipPath || !*zipPath) return fail(kZipBadArgument);
    const std::string current = fs::GetCurrentFolder();
    if (current.empty()) return fail(kZipFileError);
    std::string root = fs::WithTrailingSeparator(current);
    if (root.size() >= rules::kMaxPath) return fail(kZipPathTooLong);
    std::optional<fs::Folder> rootFolder = fs::Folder::Open(current);
    if (!rootFolder) return fail(kZipFileError);

    std::unique_ptr<ZipReader> reader(new ZipReader(std::move(root), std::move(*rootFolder)));
    result = reader->OpenArchive(zipPath);
    if (result != kZipOk) return fail(result);
    if (code) *code = kZipOk;
    return reader.release();
}

int ZipReader::OpenArchive(const char* zipPath) {
    zlib_filefunc64_def io{};
    FillArchiveInputFunctions(io, m_input);
    m_zip = unzOpen2_64(zipPath, &io);
    if (!m_zip) return m_input.openFailed ? kZipFileError : kZipReadFailed;  // else no archive directory
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(Archive(m_zip), &info) != UNZ_OK || info.number_entry > INT_MAX) return kZipReadFailed;
    // Every entry has a central header of at least kMinCentralHeader bytes in the file: a larger
    // count is a damaged or hostile directory, and walking it would take time for nothing.
    if (info.number_entry > m_input.length / kMinCentralHeader) return kZipReadFailed;
    m_entryCount = static_cast<int>(info.number_entry);
    return kZipOk;
}

int ZipReader::GetEntry(ZipReader* handle, int index, ZipEntry& entry) {
    if (!handle || index < -1 || index >= handle->m_entryCount) return kZipBadArgument;
    handle->CloseEntryData();
    if (index == -1) {
        entry = ZipEntry{};
        entry.index = handle->m_entryCount;
        return kZipOk;
    }
    const int result = handle->Select(index);
    if (result == kZipOk) entry = handle->m_record;
    return result;
}

int ZipReader::ExtractEntry(ZipReader* handle, int index, const char* targetName) {
    if (!handle || !targetName || index < 0 || index >= handle->m_entryCount) return kZipBadArgument;
    if (strnlen(targetName, rules::kMaxPath) >= rules::kMaxPath) return kZipPathTooLong;
    return handle->Extract(index, targetName);
}

int ZipReader::Close(ZipReader* handle) {
    if (!handle) return kZipBadArgument;
    delete handle;
    return kZipOk;
}

int ZipReader::Extract(int index, const char* targetName) {
    // Data opened by the record's own reading and not read yet serves the copy as it is.
    if (m_openEntry != index) CloseEntryData();
    int result = Select(index);
    if (result != kZipOk) return result;

    // A name ending in a separator stands for a folder whatever its attributes say (some tools
    // store folders without the directory bit).
    if ((m_record.attributes & FILE_ATTRIBUTE_DIRECTORY) || EndsWithSeparator(m_record.name)) {
        CloseEntryData();
        return CreateDirectoryEntry();
    }
    if (IsSymbolicLinkMode(m_recordUnixMode)) {
        CloseEntryData();
        return kZipLinkRefused;
    }
    if (m_openEntry != index) {
        if ((result = MoveTo(index)) != kZipOk || (result = OpenEntryData()) != kZipOk) return result;
    }
    return CopyEntryData(targetName);
}

int ZipReader::Select(int index) {
    if (index == m_recordIndex) return kZipOk;
    return LoadRecord(index);
}

int ZipReader::MoveTo(int index) {
    // The archive cannot change under the reader (writers are shut out): a walk that failed once
    // fails again at the same entry, so it is not walked again.
    if (m_walkFailedAt >= 0 && index >= m_walkFailedAt) return kZipReadFailed;
    unzFile zip = Archive(m_zip);
    if (m_cursor < 0 || index < m_cursor) {
        if (unzGoToFirstFile(zip) != UNZ_OK) {
            m_walkFailedAt = 0;
            m_cursor = -1;
            return kZipReadFailed;
        }
        m_cursor = 0;
    }
    while (m_cursor < index) {
        if (unzGoToNextFile(zip) != UNZ_OK) {
            m_walkFailedAt = m_cursor + 1;
            m_cursor = -1;
            return kZipReadFailed;
        }
        ++m_cursor;
    }
    return kZipOk;
}

int ZipReader::LoadRecord(int index) {
    int result = MoveTo(index);
    if (result != kZipOk) return result;
    unz_file_info64 info{};
    char name[rules::kMaxPath] = {};
    m_centralExtra.resize(kMaxExtraField);
    if (unzGetCurrentFileInfo64(Archive(m_zip), &info, name, sizeof name, m_centralExtra.data(), kMaxExtraField,
                                nullptr, 0) != UNZ_OK)
        return kZipReadFailed;
    if (info.size_filename >= static_cast<uLong>(rules::kMaxPath)) return kZipPathTooLong;
    EntrySizes sizes{info.compressed_size, info.uncompressed_size};
    const std::span<const uint8_t> centralExtra(m_centralExtra.data(),
                                                std::min<size_t>(info.size_file_extra, kMaxExtraField));
    // The record holds the name in code page 936, whichever form the archive stored it in.
    const std::optional<std::string> nameText =
        EntryNameText(std::string_view(name, info.size_filename), static_cast<uint32_t>(info.flag), centralExtra);
    if (!nameText) return kZipNameRefused;
    if (nameText->size() >= rules::kMaxPath) return kZipPathTooLong;
    // The library keeps the sizes as the 32-bit fields gave them and then leaves the checksum
    // unchecked: the copy checks it itself.
    const bool sizesCompleted = CompleteZip64Sizes(sizes, centralExtra);

    // The local extra field can only be read once the entry's data is open.
    if ((result = OpenEntryData()) != kZipOk) return result;
    if ((result = ReadLocalExtraField()) != kZipOk) {
        CloseEntryData();
        return result;
    }

    ZipEntry record{};
    record.index = index;
    std::memcpy(record.name, nameText->c_str(), nameText->size() + 1);
    record.attributes = AttributesFromExternal(static_cast<uint32_t>(info.external_fa));
    record.compressedSize = static_cast<uint32_t>(sizes.compressed);
    record.uncompressedSize = static_cast<uint32_t>(sizes.uncompressed);
    FillEntryTimes(record, static_cast<uint32_t>(info.dosDate), m_extraField);

    m_record = record;
    m_recordIndex = index;
    m_recordUnixMode = UnixModeOf(static_cast<uint32_t>(info.version), static_cast<uint32_t>(info.external_fa));
    m_recordSize = sizes.uncompressed;
    m_recordCrc = static_cast<uint32_t>(info.crc);
    m_checkCrc = sizesCompleted;
    return kZipOk;
}

int ZipReader::OpenEntryData() {
    const int err = unzOpenCurrentFile(Archive(m_zip));
    if (err == UNZ_BADZIPFILE) return kZipHeaderMismatch;
    if (err != UNZ_OK) return kZipReadFailed;
    m_openEntry = m_cursor;
    return kZipOk;
}

int ZipReader::ReadLocalExtraField() {
    unzFile zip = Archive(m_zip);
    const int size = unzGetLocalExtrafield(zip, nullptr, 0);
    if (size < 0) return kZipReadFailed;
    m_extraField.resize(static_cast<size_t>(size));
    if (size > 0 && unzGetLocalExtrafield(zip, m_extraField.data(), static_cast<unsigned>(size)) != size)
        return kZipReadFailed;
    return kZipOk;
}

void ZipReader::CloseEntryData() {
    if (m_openEntry < 0) return;
    unzCloseCurrentFile(Archive(m_zip));
    m_openEntry = -1;
}

int ZipReader::CreateDirectoryEntry() {
    if (m_root.size() + std::strlen(m_record.name) >= rules::kMaxPath) return kZipPathTooLong;
    // Levels that cannot be made are left to the entries that need them: their files then fail.
    m_rootFolder.CreateSubfolders(m_record.name);
    return kZipOk;
}

int ZipReader::CopyEntryData(const char* targetName) {
    const unsigned mode = FilePermissions(m_record.attributes, m_recordUnixMode);
    fs::OutputFile target = fs::Folder::Current().CreateNewFile(targetName, fs::Access::FromUnixPermissions(mode));
    if (!target.IsOpen()) {
        CloseEntryData();
        return kZipFileError;
    }
    if (m_buffer.empty()) m_buffer.resize(kCopyBlockSize);
    uint64_t written = 0;
    uLong crc = crc32(0, nullptr, 0);
    // Never more than the record's size: the library may believe in a larger one (see LoadRecord).
    while (written < m_recordSize) {
        const unsigned wanted = static_cast<unsigned>(std::min<uint64_t>(m_buffer.size(), m_recordSize - written));
        const int count = unzReadCurrentFile(Archive(m_zip), m_buffer.data(), wanted);
        if (count == 0) break;
        if (count < 0) {
            CloseEntryData();
            return kZipReadFailed;
        }
        if (!target.Write(m_buffer.data(), static_cast<size_t>(count))) {
            CloseEntryData();
            return kZipWriteFailed;
        }
        if (m_checkCrc) crc = crc32(crc, reinterpret_cast<const Bytef*>(m_buffer.data()), static_cast<uInt>(count));
        written += static_cast<uint64_t>(count);
    }
    return FinishCopy(target, written, !m_checkCrc || crc == m_recordCrc);
}

int ZipReader::FinishCopy(fs::OutputFile& target, uint64_t written, bool crcMatches) {
    // Data that ends early or does not match its checksum is a failed read, not a success.
    const int closed = unzCloseCurrentFile(Archive(m_zip));
    m_openEntry = -1;
    if (written != m_recordSize || closed != UNZ_OK || !crcMatches) return kZipReadFailed;
    target.SetTimes(m_record.lastAccessTime, m_record.lastWriteTime);
    return target.Close() ? kZipOk : kZipWriteFailed;
}
