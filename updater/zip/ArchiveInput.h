#pragma once
// The archive file as the zip library reads it. It is opened for reading with writers shut out
// (share mode deny-write), and read through a few cached blocks: the library makes many small
// reads and seeks back and forth between the central directory and the entries, which would
// otherwise cost a system call or two each.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs/File.h"

// What the reader learns about its archive file through the library.
struct ArchiveInputStats {
    uint64_t reads = 0;       // read requests made by the library
    bool openFailed = false;  // the file itself could not be opened
    uint64_t length = 0;      // the archive file's length once opened
};

class ArchiveInput {
public:
    static constexpr size_t kBlockSize = 64 * 1024;

    // False when the file cannot be opened (missing, not accessible, held open for writing).
    bool Open(const std::string& path);

    // Reads up to size bytes at the current position and moves past them; fewer at the end of
    // the file, 0 (and Failed()) when the file could not be read.
    size_t Read(void* buffer, size_t size);
    // origin: 0 from the start, 1 from the current position, 2 from the end. False when the
    // position would lie before the start or past the largest 64-bit position.
    bool Seek(int64_t offset, int origin);
    uint64_t Tell() const { return m_position; }
    uint64_t Length() const { return m_length; }
    bool Failed() const { return m_failed; }

private:
    struct Block {
        uint64_t start = UINT64_MAX;
        size_t length = 0;
        uint64_t lastUse = 0;
        std::vector<char> data;
    };
    const Block* BlockAt(uint64_t start);

    fs::File m_file;
    uint64_t m_length = 0;
    uint64_t m_position = 0;
    uint64_t m_useClock = 0;
    bool m_failed = false;
    std::array<Block, 4> m_blocks;
};

// Fills the library's file-function table so that it reads through ArchiveInput, counting into
// stats (which must outlive every use of the table).
struct zlib_filefunc64_def_s;
void FillArchiveInputFunctions(zlib_filefunc64_def_s& functions, ArchiveInputStats& stats);
