#pragma once
// A file object with the open and share modes this system uses.
//
// Share modes hold between processes and between two opens in one process: an open is refused
// (FileException::sharingViolation) when it wants an access another open denies, or denies an
// access another open has. A file held open for writing cannot be opened with
// modeRead | shareDenyWrite; two modeRead | shareDenyWrite opens coexist; exclusive (and compat)
// opens exclude every other open. On Windows the system itself keeps them; on POSIX systems they
// are emulated with locks that only opens made through this class see (posix/File.cpp).
//
// modeCreate without modeNoTruncate truncates only after the share check passed, so a refused
// open never destroys the data of the open that holds the file.
#include <cstdint>
#include <string>

#include "platform/fs/FileException.h"
#include "platform/fs/NativeHandle.h"

namespace fs {

class File {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,  // always the case here; accepted and ignored
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,  // no text translation is ever done; accepted and ignored
        typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    File() = default;
    // Opens or throws FileException.
    File(const std::string& path, unsigned flags);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // Opens the file; on failure returns false and fills *error when given (never throws).
    // An already open object is closed first.
    bool Open(const std::string& path, unsigned flags, FileException* error = nullptr);

    // Reads up to count bytes; 0 at the end of the file. Throws FileException on error.
    unsigned Read(void* buf, unsigned count);
    // Writes all count bytes. Throws FileException on error (diskFull when the disk is full).
    void Write(const void* buf, unsigned count);

    // Moves the file position; returns the new position. Throws FileException (badSeek).
    uint64_t Seek(int64_t offset, SeekPosition from);
    uint64_t SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    uint64_t GetPosition() const;

    uint64_t GetLength() const;       // throws FileException
    void SetLength(uint64_t length);  // throws FileException
    void Flush();                     // data to disk; throws FileException
    void Close();                     // throws FileException when the close reports an error
    void Abort();                     // closes and ignores every error
    bool IsOpen() const { return m_handle != kNoNativeHandle; }
    const std::string& GetFilePath() const { return m_path; }

private:
    [[noreturn]] void ThrowOsError(long osError) const;
    [[noreturn]] void ThrowError(Error error, long osError = 0) const;
    void CloseQuietly() noexcept;

    NativeHandle m_handle = kNoNativeHandle;
    unsigned m_flags = 0;
    std::string m_path;
};

}  // namespace fs
