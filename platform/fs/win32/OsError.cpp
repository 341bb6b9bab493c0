/*
 * Turns Windows error codes into the portable Error values and into readable text. The two
 * functions are independent and keep no state: the first groups codes by what a caller can tell
 * apart, the second asks the system for its message and converts it to code page 936.
 */
#include "platform/fs/OsError.h"

#include "platform/win32/WindowsApi.h"

namespace fs {

Error ErrorOfOsCode(long osError) {
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS:
        return Error::none;
    case ERROR_FILE_NOT_FOUND:
        return Error::notFound;
    // A missing folder on the way is kept apart from a missing last component; ERROR_DIRECTORY, a
    // non-folder where a folder is needed, belongs here as well.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
        return Error::pathNotFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return Error::exists;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANT_ACCESS_FILE:
        return Error::accessDenied;
    case ERROR_SHARING_VIOLATION:
        return Error::sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return Error::lockViolation;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return Error::nameTooLong;
    // Recorded by the name conversions for text that has no exact counterpart in the other
    // encoding, unlike a name with an embedded NUL, which becomes badName.
    case ERROR_NO_UNICODE_TRANSLATION:
        return Error::unnamable;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return Error::badName;
    case ERROR_DIR_NOT_EMPTY:
        return Error::notEmpty;
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_BUSY:
        return Error::inUse;
    case ERROR_TOO_MANY_OPEN_FILES:
        return Error::tooManyOpenFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return Error::diskFull;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        return Error::ioError;
    case ERROR_INVALID_HANDLE:
        return Error::badHandle;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
        return Error::badSeek;
    case ERROR_NOT_SAME_DEVICE:
        return Error::crossDevice;
    default:
        return Error::other;
    }
}

// Empty when the system has no text for the code.
std::string DescribeOsError(long osError) {
    wchar_t* text = nullptr;
    // The system allocates the text and stores its address in the variable passed, hence the cast
    // below and the LocalFree. Inserts such as %1 stay as they are, since no arguments are
    // supplied.
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length =
        FormatMessageW(flags, nullptr, static_cast<DWORD>(osError), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                       reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // English messages may not be installed; language 0 lets the system choose one that is.
    if (length == 0)
        length = FormatMessageW(flags, nullptr, static_cast<DWORD>(osError), 0, reinterpret_cast<wchar_t*>(&text), 0,
                                nullptr);
    if (length == 0 || !text) return std::string();
    // The message ends with ".\r\n"; the exception's text adds its own punctuation.
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L'.')) --length;
    // A UTF-16 unit takes at most two bytes in this code page: "Access is denied" has 16 units,
    // gets 32 bytes and is cut back to the 16 written.
    std::string narrow(static_cast<std::size_t>(length) * 2, '\0');
    const int written = WideCharToMultiByte(936, 0, text, static_cast<int>(length), narrow.data(),
                                            static_cast<int>(narrow.size()), nullptr, nullptr);
    LocalFree(text);
    narrow.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return narrow;
}

}  // namespace fs
