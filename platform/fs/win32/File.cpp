/*
 * Implements an open file on a Windows handle. Open turns the mode and share bits into a
 * CreateFileW request, checks that a plain file came back, empties it if asked, and only then
 * stores the handle, flags and path. Later operations use that handle, and some read the access
 * bits back from the stored flags. Open reports failure by returning false and filling the
 * optional exception object, while reading, writing, seeking and the length calls throw. The
 * position is kept by the system's handle and is not mirrored here.
 */
#include "platform/fs/File.h"

#include <utility>

#include "platform/fs/NativeName.h"
#include "platform/fs/win32/WinErrorRecord.h"

namespace fs {
namespace {

// Filled by DecodeFlags and used up by Open. The first three go straight to CreateFileW; truncate
// is carried out afterwards on the open handle.
struct OpenRequest {
    DWORD access = 0;
    DWORD share = 0;
    DWORD disposition = OPEN_EXISTING;
    bool truncate = false;
};

// The object's flags in the system's terms: the system keeps the share modes itself, between
// processes and between opens of one process alike.
bool DecodeFlags(unsigned flags, OpenRequest& request) {
    switch (flags & 0x3u) {
    case File::modeRead:
        request.access = GENERIC_READ;
        break;
    case File::modeWrite:
        request.access = GENERIC_WRITE;
        break;
    case File::modeReadWrite:
        request.access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        return false;
    }
    switch (flags & 0x70u) {
    case File::shareCompat:  // behaves as exclusive
    case File::shareExclusive:
        request.share = 0;
        break;
    case File::shareDenyWrite:
        // The sense is turned round: the flag names what others are denied, the system wants what
        // they are allowed. So modeReadWrite with shareDenyWrite asks for read and write access
        // and shares reading only.
        request.share = FILE_SHARE_READ;
        break;
    case File::shareDenyRead:
        request.share = FILE_SHARE_WRITE;
        break;
    case File::shareDenyNone:
        request.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default:
        return false;
    }
    // OPEN_ALWAYS and a truncation of our own rather than CREATE_ALWAYS, which refuses hidden
    // files and resets attributes; the share check has passed once the handle is there.
    if (flags & File::modeCreate) request.disposition = OPEN_ALWAYS;
    // modeCreate alone empties an existing file; with modeNoTruncate added, the content stays and
    // a missing file is still created.
    request.truncate = (flags & File::modeCreate) && !(flags & File::modeNoTruncate);
    return true;
}

// A file object opens plain files only (folders and devices are refused like a denied access).
bool IsPlainFile(HANDLE handle) {
    // Pipes, consoles and other devices are not FILE_TYPE_DISK and stop here, before the attribute
    // query.
    if (GetFileType(handle) != FILE_TYPE_DISK) return false;
    FILE_BASIC_INFO info{};
    return GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof(info)) &&
           !(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Truncate(HANDLE handle) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) return false;
    // A newly created file is already empty, so it passes even on a read-only handle, with which
    // the system would refuse to set the size.
    if (size.QuadPart == 0) return true;
    // Zero-initialised, so the new end of file is 0.
    FILE_END_OF_FILE_INFO end{};
    return SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof(end));
}

}  // namespace

bool File::Open(const std::string& path, unsigned flags, FileException* error) {
    // The previous file is closed first, so a failed Open leaves the object closed rather than
    // still on the old file.
    CloseQuietly();
    // ERROR_SUCCESS here means that the error is already recorded and must not be overwritten. The
    // record has to be in place before FromLastError builds the exception from it.
    auto fail = [&](DWORD code) {
        if (code != ERROR_SUCCESS) RecordWinError(code);
        if (error) *error = FileException::FromLastError(path);
        return false;
    };
    if (path.empty()) return fail(ERROR_FILE_NOT_FOUND);
    NativePath native(path);
    if (!native.Valid()) return fail(ERROR_SUCCESS);
    OpenRequest request;
    if (!DecodeFlags(flags, request)) return fail(ERROR_INVALID_PARAMETER);

    HANDLE handle = CreateFileW(native.c_str(), request.access, request.share, nullptr, request.disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(GetLastError());
    DWORD code = ERROR_SUCCESS;
    if (!IsPlainFile(handle)) code = ERROR_ACCESS_DENIED;
    if (code == ERROR_SUCCESS && request.truncate && !Truncate(handle)) code = GetLastError();
    if (code != ERROR_SUCCESS) {
        // The reason is already held in code, because CloseHandle may change the last error.
        CloseHandle(handle);
        return fail(code);
    }
    m_handle = FromHandle(handle);
    m_flags = flags;
    m_path = path;
    return true;
}

unsigned File::Read(void* buf, unsigned count) {
    if (!IsOpen()) ThrowError(Error::badHandle, ERROR_INVALID_HANDLE);
    // Checked against the flags given to Open, so a wrong use gets the same error each time
    // without a system call.
    if ((m_flags & 0x3u) == modeWrite) ThrowError(Error::accessDenied, ERROR_ACCESS_DENIED);
    unsigned total = 0;
    auto* out = static_cast<char*>(buf);
    while (total < count) {
        DWORD read = 0;
        if (!ReadFile(ToHandle(m_handle), out + total, count - total, &read, nullptr)) ThrowOsError(GetLastError());
        // Success with zero bytes means the end of the file, so the returned total may be less
        // than count.
        if (read == 0) break;
        total += read;
    }
    return total;
}

void File::Write(const void* buf, unsigned count) {
    if (!IsOpen()) ThrowError(Error::badHandle, ERROR_INVALID_HANDLE);
    if ((m_flags & 0x3u) == modeRead) ThrowError(Error::accessDenied, ERROR_ACCESS_DENIED);
    unsigned total = 0;
    const auto* in = static_cast<const char*>(buf);
    while (total < count) {
        DWORD written = 0;
        if (!WriteFile(ToHandle(m_handle), in + total, count - total, &written, nullptr)) ThrowOsError(GetLastError());
        // Success without progress would otherwise loop for ever; it is reported as a full disk.
        if (written == 0) ThrowOsError(ERROR_DISK_FULL);
        total += written;
    }
}

uint64_t File::Seek(int64_t offset, SeekPosition from) {
    if (!IsOpen()) ThrowError(Error::badHandle, ERROR_INVALID_HANDLE);
    // Indexed by SeekPosition, so the order must match that enum's values, and the range check
    // below must come before the lookup.
    static constexpr DWORD kMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (from < begin || from > end) ThrowError(Error::badSeek, ERROR_INVALID_PARAMETER);
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    // A target beyond the end is accepted and does not grow the file by itself; one before the
    // start fails and is thrown as badSeek.
    if (!SetFilePointerEx(ToHandle(m_handle), distance, &position, kMethod[from]))
        ThrowError(Error::badSeek, GetLastError());
    return static_cast<uint64_t>(position.QuadPart);
}

uint64_t File::GetPosition() const {
    if (!IsOpen()) ThrowError(Error::badHandle, ERROR_INVALID_HANDLE);
    LARGE_INTEGER position{};
    // Moving by zero from the current position reports it without changing it.
    if (!SetFilePointerEx(ToHandle(m_handle), LARGE_INTEGER{}, &position, FILE_CURRENT))
        ThrowError(Error::badSeek, GetLastError());
    return static_cast<uint64_t>(position.QuadPart);
}

uint64_t File::GetLength() const {
    if (!IsOpen()) ThrowError(Error::badHandle, ERROR_INVALID_HANDLE);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(ToHandle(m_handle), &size)) ThrowOsError(GetLastError());
    return static_cast<uint64_t>(size.QuadPart);
}

void File::SetLength(uint64_t length) {
    if (!IsOpen()) ThrowError(Error::badHandle, ERROR_INVALID_HANDLE);
    // The system takes a signed length; a larger value would turn negative in the cast below.
    if (length > static_cast<uint64_t>(INT64_MAX)) ThrowOsError(ERROR_FILE_TOO_LARGE);
    // Unlike SetEndOfFile, this leaves the file position where it was.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFileInformationByHandle(ToHandle(m_handle), FileEndOfFileInfo, &end, sizeof(end)))
        ThrowOsError(GetLastError());
}

void File::Flush() {
    if (!IsOpen()) ThrowError(Error::badHandle, ERROR_INVALID_HANDLE);
    // A handle without write access has nothing to write back.
    if ((m_flags & 0x3u) == modeRead) return;
    if (!FlushFileBuffers(ToHandle(m_handle))) ThrowOsError(GetLastError());
}

void File::Close() {
    if (!IsOpen()) return;
    // The member is cleared before the handle is closed, so even if this throws, the object counts
    // as closed and the handle is not closed twice.
    HANDLE handle = ToHandle(std::exchange(m_handle, kNoNativeHandle));
    if (!CloseHandle(handle)) ThrowOsError(GetLastError());
}

// Drops a close error instead of throwing, which lets Open call it before its own error handling
// starts.
void File::CloseQuietly() noexcept {
    if (IsOpen()) CloseHandle(ToHandle(std::exchange(m_handle, kNoNativeHandle)));
}

}  // namespace fs
