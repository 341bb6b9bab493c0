/*
 * Owns one descriptor for writing: moves hand it over and leave the source closed, and the
 * destructor closes what is still held. Write and SetTimes on a closed object fail with EBADF,
 * while Close then simply succeeds. Close also reports a late error that the destructor would
 * drop.
 */
#include "platform/fs/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/fs/posix/ErrnoRecord.h"

namespace fs {
namespace {

int Fd(NativeHandle handle) { return static_cast<int>(handle); }

// kNoFileTime becomes UTIME_OMIT, which makes futimens leave that timestamp alone, so SetTimes can
// change one time without the other.
struct timespec ToTimespec(FileTime time) {
    struct timespec result {};
    if (time == kNoFileTime) {
        result.tv_nsec = UTIME_OMIT;
        return result;
    }
    const UnixTime unixTime = FileTimeToUnixTime(time);
    result.tv_sec = static_cast<time_t>(unixTime.seconds);
    result.tv_nsec = unixTime.nanoseconds;
    return result;
}

}  // namespace

OutputFile::~OutputFile() {
    if (IsOpen()) ::close(Fd(m_handle));
}

OutputFile::OutputFile(OutputFile&& other) noexcept : m_handle(std::exchange(other.m_handle, kNoNativeHandle)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) ::close(Fd(m_handle));
        m_handle = std::exchange(other.m_handle, kNoNativeHandle);
    }
    return *this;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (!IsOpen()) return RecordErrno(EBADF);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(Fd(m_handle), bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return RecordErrno();
        }
        if (written == 0) return RecordErrno(ENOSPC);  // no progress and no reason given: a full disk
        // A short write is no error: if 60 of 100 bytes are taken, the next round starts at byte
        // 60 with 40 left.
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool OutputFile::SetTimes(FileTime lastAccess, FileTime lastWrite) {
    if (!IsOpen()) return RecordErrno(EBADF);
    const struct timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
    return ReportErrno(::futimens(Fd(m_handle), times) == 0);
}

bool OutputFile::Close() {
    if (!IsOpen()) return true;
    // Cleared before the close, so the destructor cannot later close a number that may belong to
    // another file by then.
    const int fd = Fd(std::exchange(m_handle, kNoNativeHandle));
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return ::close(fd) == 0 || errno == EINTR || RecordErrno();
}

}  // namespace fs
