#pragma once
// The system's record of one file: what a cache of file contents keys on. Any write to a file
// changes its change time, which no program can set back, so a record that is unchanged and whose
// change time lies before the moment a cache entry was made means the same contents.
#include <cstdint>
#include <optional>
#include <string>

namespace fs {

struct FileStat {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // last write, nanoseconds since 1970
    std::int64_t changedNs = 0;   // last change of contents or record, nanoseconds since 1970
    std::uint64_t device = 0;     // with fileId: which file this is
    std::uint64_t fileId = 0;
    bool regular = false;  // a plain file (not a folder, device or pipe)

    bool operator==(const FileStat&) const = default;
};

// The record of what lies at path (links followed, as an open would); nullopt when nothing is
// there or it cannot be looked at (fs::LastError() says why).
std::optional<FileStat> GetFileStat(const std::string& path);

}  // namespace fs
