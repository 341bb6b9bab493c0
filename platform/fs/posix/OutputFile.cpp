#include "platform/fs/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace fs {
namespace {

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
    if (m_fd >= 0) ::close(m_fd);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {  // no progress and no reason given: treat as a full disk
            errno = ENOSPC;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool OutputFile::SetTimes(FileTime lastAccess, FileTime lastWrite) {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    const struct timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
    return ::futimens(m_fd, times) == 0;
}

bool OutputFile::Close() {
    if (m_fd < 0) return true;
    const int fd = std::exchange(m_fd, -1);
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return ::close(fd) == 0 || errno == EINTR;
}

}  // namespace fs
