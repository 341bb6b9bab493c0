/*
 * Turns a system error number into a cause and a readable English sentence for a failed file
 * operation. FromErrno picks the cause through CauseFromErrno and keeps the raw number beside it,
 * so the message can show both. GetErrorMessage builds its text afresh on every call from the
 * stored cause, number and file name, and what() wraps it for callers that know only the standard
 * exception interface.
 */
#include "platform/fs/FileException.h"

#include <cerrno>
#include <cstring>

#include "platform/text/Text.h"

namespace fs {
namespace {

// What went wrong, with %s standing for the quoted file name.
const char* CauseTemplate(int cause) {
    // Each template holds exactly one %s because GetErrorMessage passes exactly one argument; a
    // new template must keep to that.
    switch (cause) {
    case FileException::none:
        return "No error occurred while accessing %s";
    case FileException::fileNotFound:
        return "%s was not found";
    case FileException::badPath:
        return "All or part of the path %s is not valid";
    case FileException::tooManyOpenFiles:
        return "%s could not be opened because too many files are open";
    case FileException::accessDenied:
        return "Access to %s was denied";
    case FileException::invalidFile:
        return "An invalid file handle was used with %s";
    case FileException::removeCurrentDir:
        return "%s could not be removed because it is the current folder";
    case FileException::directoryFull:
        return "%s could not be created because the folder is full";
    case FileException::badSeek:
        return "Seeking in %s failed";
    case FileException::hardIO:
        return "A hardware I/O error was reported while accessing %s";
    case FileException::sharingViolation:
        return "%s is in use by another open and cannot be shared this way";
    case FileException::lockViolation:
        return "A locked region of %s was accessed";
    case FileException::diskFull:
        return "The disk is full while accessing %s";
    case FileException::endOfFile:
        return "The end of %s was reached unexpectedly";
    default:
        return "An unexpected error occurred while accessing %s";
    }
}

}  // namespace

FileException::FileException(int cause, long osError, std::string fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

// Many numbers share one cause, so the mapping cannot be undone; the exact number survives only in
// m_lOsError.
FileException::Cause FileException::CauseFromErrno(int osError) {
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
    case EILSEQ:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
        return removeCurrentDir;
    case ESPIPE:
    case EOVERFLOW:
        return badSeek;
    case EIO:
        return hardIO;
    // File::Open reports a share-mode conflict as EAGAIN, which is how it becomes a sharing
    // violation.
    case EAGAIN:
        return sharingViolation;
    case ENOLCK:
    case EDEADLK:
        return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    default:
        return generic;
    }
}

FileException FileException::FromErrno(int osError, std::string fileName) {
    return FileException(CauseFromErrno(osError), osError, std::move(fileName));
}

std::string FileException::GetErrorMessage() const {
    // The file name is already code page 936; the OS text is taken untranslated (plain ASCII),
    // so the whole message is valid code page 936.
    std::string name = m_strFileName.empty() ? std::string("an unnamed file") : "'" + m_strFileName + "'";
    // A name without a form on disk is the name's fault, whatever the cause says.
    const char* form =
        m_lOsError == EILSEQ ? "%s has no form that a file name on this system can take" : CauseTemplate(m_cause);
    // The name goes in as an argument, never as part of the format, so a percent sign in a file
    // name stays plain text.
    std::string message = text::Format(form, name.c_str());
    // Matters for messages that start with the unnamed-file text: "an unnamed file was not found"
    // gets a capital A (97 - 32 = 65). A quoted name starts with an apostrophe and is left as it
    // is.
    if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') message[0] = static_cast<char>(message[0] - 32);
    if (m_lOsError > 0) {
        // strerrordesc_np gives null for a number it does not know, hence the fallback text.
        // ENOENT on a.txt ends up as "'a.txt' was not found (No such file or directory, error 2)."
        const char* osText = strerrordesc_np(static_cast<int>(m_lOsError));
        message += text::Format(" (%s, error %ld)", osText ? osText : "unknown error", m_lOsError);
    }
    return message + ".";
}

const char* FileException::what() const noexcept {
    try {
        // The text is kept in the object because the returned pointer must outlive this call; the
        // next what() overwrites it.
        m_whatCache = GetErrorMessage();
        return m_whatCache.c_str();
    } catch (...) {
        // Building the text can run out of memory, and an exception leaving a noexcept function
        // would end the program.
        return "file exception";
    }
}

}  // namespace fs
