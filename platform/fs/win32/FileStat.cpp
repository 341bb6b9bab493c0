/*
 * Returns the stat part of the record that ReadFollowedRecord reads, or nullopt without one.
 */
#include "platform/fs/FileStat.h"

#include "platform/fs/win32/FollowedRecord.h"

namespace fs {

std::optional<FileStat> GetFileStat(const std::string& path) {
    std::optional<FollowedRecord> record = ReadFollowedRecord(path);
    if (!record) return std::nullopt;
    return record->stat;
}

}  // namespace fs
