#pragma once
// What lies at a name with links followed (as an open follows them), read through a handle that
// shares everything, so a file another program has open is still looked at.
#include <optional>
#include <string>

#include "platform/fs/FileStat.h"

namespace fs {

struct FollowedRecord {
    FileStat stat;
    bool folder = false;
};

// nullopt (fs error recorded) when nothing is there or it cannot be opened.
std::optional<FollowedRecord> ReadFollowedRecord(const std::string& path);

}  // namespace fs
