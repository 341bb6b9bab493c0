#pragma once
// The error a file object reports: a cause, the reason (fs::Error), the OS error number (errno,
// or the Windows error code) and the file name.
#include <exception>
#include <string>

#include "platform/fs/Error.h"

namespace fs {

class FileException : public std::exception {
public:
    enum Cause {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit FileException(int cause = none, long osError = -1, std::string fileName = std::string());

    // The exception for a reason, with the cause that matches it.
    static FileException FromError(Error error, long osError, std::string fileName);
    // The exception for a system error number.
    static FileException FromOsError(long osError, std::string fileName);
    // The exception for the calling thread's last fs failure (see Error.h).
    static FileException FromLastError(std::string fileName);
    static Cause CauseOf(Error error);

    // Readable description in code page 936: what failed, the system's text for the OS error
    // (when there is one) and the file name, e.g. "Access to 'a.txt' was denied (Permission denied)."
    std::string GetErrorMessage() const;

    // Same text as GetErrorMessage (so a catch of std::exception shows something useful).
    const char* what() const noexcept override;

    int m_cause;
    long m_lOsError;
    std::string m_strFileName;
    Error m_error = Error::other;  // the reason; Error::other for an exception built from a cause only

private:
    mutable std::string m_whatCache;
};

}  // namespace fs
