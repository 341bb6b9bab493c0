/*
 * Owns one native handle per File: a move hands it over and leaves kNoNativeHandle behind, so only
 * one object closes it. The Throw helpers record the failure for the thread before they build the
 * exception with FromLastError.
 */
#include "platform/fs/File.h"

#include <utility>

#include "platform/fs/OsError.h"

// What a file object is on every system; opening, reading and writing are the backends'.
namespace fs {

File::File(const std::string& path, unsigned flags) {
    FileException error;
    if (!Open(path, flags, &error)) throw error;
}

File::~File() { CloseQuietly(); }

File::File(File&& other) noexcept
    : m_handle(std::exchange(other.m_handle, kNoNativeHandle)),
      m_flags(other.m_flags),
      m_path(std::move(other.m_path)) {}

File& File::operator=(File&& other) noexcept {
    // Without this check a self-move would close the file it should keep.
    if (this != &other) {
        // Closes the file held so far, whose handle is overwritten next.
        CloseQuietly();
        m_handle = std::exchange(other.m_handle, kNoNativeHandle);
        m_flags = other.m_flags;
        m_path = std::move(other.m_path);
    }
    return *this;
}

void File::Abort() { CloseQuietly(); }

void File::ThrowOsError(long osError) const {
    RecordError(ErrorOfOsCode(osError), osError);
    throw FileException::FromLastError(m_path);
}

void File::ThrowError(Error error, long osError) const {
    RecordError(error, osError);
    throw FileException::FromLastError(m_path);
}

}  // namespace fs
