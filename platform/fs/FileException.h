#pragma once
// The error a file object reports: a cause, the OS error number (errno here) and the file name.
#include <exception>
#include <string>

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

    // Builds the exception for an errno value, choosing the matching cause.
    static FileException FromErrno(int osError, std::string fileName);
    static Cause CauseFromErrno(int osError);

    // Readable description in code page 936: what failed, the system's text for the OS error
    // (when there is one) and the file name, e.g. "Access to 'a.txt' was denied (Permission denied)."
    std::string GetErrorMessage() const;

    // Same text as GetErrorMessage (so a catch of std::exception shows something useful).
    const char* what() const noexcept override;

    int m_cause;
    long m_lOsError;
    std::string m_strFileName;

private:
    mutable std::string m_whatCache;
};

}  // namespace fs
