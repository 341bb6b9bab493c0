#pragma once
// A file object with the open and share modes this system uses.
//
// Share modes are emulated with open-file-description locks (F_OFD_SETLK/F_OFD_GETLK), so they
// hold between processes and also between two opens in one process. Four marker bytes far beyond
// any real data (offsets kShareLockBase + 0..3) carry the state of every open of the file:
//     +0 "reading"      shared lock held by every open with read access
//     +1 "writing"      shared lock held by every open with write access
//     +2 "denies read"  shared lock held by every open with shareDenyRead or shareExclusive/Compat
//     +3 "denies write" shared lock held by every open with shareDenyWrite or shareExclusive/Compat
// An open first takes its own markers, then probes (F_OFD_GETLK for an exclusive lock) the
// "denies X" byte for every access X it wants and the "X-ing" byte for every X it denies; any
// other holder there means a sharing violation (FileException::sharingViolation). Setting before
// probing means two racing opens can never both succeed (at worst both fail).
// Consequences: a file held open for writing cannot be opened with modeRead | shareDenyWrite;
// two modeRead | shareDenyWrite opens coexist; exclusive (and compat) opens exclude every other open.
// Only opens made through this class (or other users of these locks) are seen.
//
// modeCreate without modeNoTruncate truncates only after the share check passed, so a refused
// open never destroys the data of the open that holds the file.
#include <cstdint>
#include <string>

#include "platform/fs/FileException.h"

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
        modeNoInherit = 0x0080,  // always the case here (O_CLOEXEC); accepted and ignored
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,  // no text translation on this platform; accepted and ignored
        typeBinary = 0x8000
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    // Offset of the first share-mode marker byte (see above).
    static constexpr int64_t kShareLockBase = INT64_C(0x7FFFFFFFFFFF0000);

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
    void Flush();                     // data to disk (fsync); throws FileException
    void Close();                     // throws FileException when the close reports an error
    void Abort();                     // closes and ignores every error
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetFilePath() const { return m_path; }

private:
    [[noreturn]] void ThrowErrno(int err) const;
    void CloseQuietly() noexcept;

    int m_fd = -1;
    unsigned m_flags = 0;
    std::string m_path;
};

}  // namespace fs
