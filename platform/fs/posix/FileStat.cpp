/*
 * Looks up a file's size, times and identity by path and converts the system's record into the
 * portable FileStat.
 */
#include "platform/fs/FileStat.h"

#include <sys/stat.h>

#include "platform/fs/NativeName.h"
#include "platform/fs/posix/ErrnoRecord.h"
#include "platform/fs/posix/StatRecord.h"

namespace fs {

namespace {

// Widened to 64 bits before multiplying; 1 s and 500000000 ns give 1500000000.
std::int64_t Nanoseconds(const struct timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

std::optional<FileStat> GetFileStat(const std::string& path) {
    const NativePath native(path);
    struct stat st {};
    if (path.empty()) {
        RecordErrno(ENOENT);
        return std::nullopt;
    }
    if (!native.Valid()) return std::nullopt;
    // stat follows symbolic links, so the result describes the target, and a dangling link fails
    // with ENOENT.
    if (stat(native.c_str(), &st) != 0) {
        RecordErrno();
        return std::nullopt;
    }
    return ToFileStat(st);
}

// Shared with FileStatReader, so both lookups fill the fields alike.
FileStat ToFileStat(const struct stat& st) {
    FileStat result;
    result.size = std::uint64_t(st.st_size);
    result.modifiedNs = Nanoseconds(st.st_mtim);
    result.changedNs = Nanoseconds(st.st_ctim);
    result.device = std::uint64_t(st.st_dev);
    result.fileId = std::uint64_t(st.st_ino);
    result.regular = S_ISREG(st.st_mode);
    return result;
}

}  // namespace fs
