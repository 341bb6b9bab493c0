/*
 * Both answers come from one followed record, so a link with a missing target counts as absent.
 */
#include "platform/fs/Path.h"
#include "platform/fs/win32/FollowedRecord.h"

namespace fs {

bool PathFileExists(const std::string& path) { return ReadFollowedRecord(path).has_value(); }

bool PathIsDirectory(const std::string& path) {
    const std::optional<FollowedRecord> record = ReadFollowedRecord(path);
    return record && record->folder;
}

}  // namespace fs
