#pragma once
// The record of one archive entry as the zip reader hands it out (fields in this order).
#include <cstdint>

#include "updater/rules/PathLimit.h"

// File attribute bits an entry can carry.
enum : uint32_t {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_HIDDEN = 0x02,
    FILE_ATTRIBUTE_SYSTEM = 0x04,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_ARCHIVE = 0x20,
    FILE_ATTRIBUTE_NORMAL = 0x80
};

struct ZipEntry {
    int32_t index;               // position in the archive; the entry count for the query with -1
    char name[rules::kMaxPath];  // as stored, "/" kept, zero-terminated
    uint32_t attributes;         // FILE_ATTRIBUTE_* bits
    uint64_t lastAccessTime;     // file times: 100 ns units since 1601-01-01 UTC
    uint64_t creationTime;
    uint64_t lastWriteTime;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
};
