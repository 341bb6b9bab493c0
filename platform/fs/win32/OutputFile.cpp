/*
 * Owns one file handle for writing: moves hand it over and leave the source closed, and the
 * destructor closes what is left. Write and SetTimes fail on a closed object, while Close
 * succeeds. The destructor drops the result of closing, so a caller who needs it calls Close
 * first.
 */
#include "platform/fs/OutputFile.h"

#include <utility>

#include "platform/fs/win32/WinErrorRecord.h"

namespace fs {
namespace {

// File times here count the same 100-nanosecond intervals since 1601 as the system's.
FILETIME ToFiletime(FileTime time) {
    FILETIME result{};
    // The 64-bit count is split into halves: 0x100000002 gives high 1 and low 2.
    result.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFu);
    result.dwHighDateTime = static_cast<DWORD>(time >> 32);
    return result;
}

}  // namespace

OutputFile::~OutputFile() {
    if (IsOpen()) CloseHandle(ToHandle(m_handle));
}

OutputFile::OutputFile(OutputFile&& other) noexcept : m_handle(std::exchange(other.m_handle, kNoNativeHandle)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        // The handle held so far is closed first, or it would leak when overwritten.
        if (IsOpen()) CloseHandle(ToHandle(m_handle));
        m_handle = std::exchange(other.m_handle, kNoNativeHandle);
    }
    return *this;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (!IsOpen()) return RecordWinError(ERROR_INVALID_HANDLE);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(ToHandle(m_handle), bytes, chunk, &written, nullptr)) return RecordWinError();
        // Success without progress would otherwise repeat this loop forever.
        if (written == 0) return RecordWinError(ERROR_DISK_FULL);
        bytes += written;
        size -= written;
    }
    return true;
}

bool OutputFile::SetTimes(FileTime lastAccess, FileTime lastWrite) {
    if (!IsOpen()) return RecordWinError(ERROR_INVALID_HANDLE);
    const FILETIME access = ToFiletime(lastAccess);
    const FILETIME write = ToFiletime(lastWrite);
    // A null time is left as it is.
    return ReportWinError(SetFileTime(ToHandle(m_handle), nullptr, lastAccess == kNoFileTime ? nullptr : &access,
                                      lastWrite == kNoFileTime ? nullptr : &write));
}

bool OutputFile::Close() {
    if (!IsOpen()) return true;
    // The member is cleared before the result is known, so even a failed close is not tried again
    // by the destructor.
    return ReportWinError(CloseHandle(ToHandle(std::exchange(m_handle, kNoNativeHandle))));
}

}  // namespace fs
