#pragma once
// Reads update packages: lists an archive's entries and writes them to disk.
//
// The four operations take the handle Open gave (a null handle gives kZipBadArgument):
//   ZipReader* reader = ZipReader::Open(path, &code);   // null on failure, code says why
//   ZipReader::GetEntry(reader, -1, entry);              // entry.index = number of entries
//   ZipReader::GetEntry(reader, i, entry);               // record of entry i
//   ZipReader::ExtractEntry(reader, i, targetName);      // directory below the root, or file
//   ZipReader::Close(reader);
// ZipReaderPtr closes the handle on every way out.
//
// The root is the current folder at opening: directory entries are created below it. File
// entries are created at the target name relative to the current folder, whose folders must
// exist already. Every name is created below its folder without following symbolic links; an
// entry that stands for a symbolic link is refused (kZipLinkRefused), never made a link.
// A file keeps the permission bits of its Unix mode when the archive carries one (set-id and
// sticky bits dropped), else it is read-only (0444) or not (0644) by its attributes; its last
// write and last access times are set from the record (the creation time stays in the record).
// Data that ends before its stored size or does not match its checksum gives kZipReadFailed.
// One handle is used by one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/Folder.h"
#include "updater/zip/ArchiveInput.h"
#include "updater/zip/ZipEntry.h"
#include "updater/zip/ZipResult.h"

class ZipReader {
public:
    static ZipReader* Open(const char* zipPath, int* code = nullptr);
    static int GetEntry(ZipReader* handle, int index, ZipEntry& entry);
    static int ExtractEntry(ZipReader* handle, int index, const char* targetName);
    static int Close(ZipReader* handle);

    struct Closer {
        void operator()(ZipReader* handle) const { Close(handle); }
    };

    // How many reads this handle has made from the archive file so far (a kept record costs none).
    uint64_t ArchiveReads() const { return m_input.reads; }

    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

private:
    ZipReader(std::string root, fs::Folder rootFolder);

    int OpenArchive(const char* zipPath);
    int Extract(int index, const char* targetName);
    int Select(int index);
    int MoveTo(int index);
    int LoadRecord(int index);
    int OpenEntryData();
    int ReadLocalExtraField();
    void CloseEntryData();
    int CreateDirectoryEntry();
    int CopyEntryData(const char* targetName);
    int FinishCopy(fs::OutputFile& target, uint64_t written, bool crcMatches);

    void* m_zip = nullptr;  // the library's archive handle
    int m_entryCount = 0;
    int m_cursor = -1;       // entry the library is positioned on, -1 unknown
    int m_walkFailedAt = -1; // first entry the directory walk could not reach, -1 none
    int m_openEntry = -1;    // entry whose data is open, -1 none
    ZipEntry m_record{};     // the record read last ...
    int m_recordIndex = -1;  // ... and its index, -1 at first
    std::optional<uint32_t> m_recordUnixMode;
    uint64_t m_recordSize = 0;  // full uncompressed size of the record's entry
    uint32_t m_recordCrc = 0;   // its checksum ...
    bool m_checkCrc = false;    // ... which the copy checks when the library would not
    std::string m_root;         // current folder at opening, separator appended
    fs::Folder m_rootFolder;
    ArchiveInputStats m_input;            // filled in by the archive file's input
    std::vector<uint8_t> m_extraField;    // local extra field of the entry being read
    std::vector<uint8_t> m_centralExtra;  // central extra field of the entry being read
    std::vector<char> m_buffer;           // one block of inflated data
};

using ZipReaderPtr = std::unique_ptr<ZipReader, ZipReader::Closer>;
