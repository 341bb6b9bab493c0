/*
 * Turns a failure reason or a system error number into an exception, and the exception into one
 * readable sentence. The factories meet in FromError: a system number is first mapped to an Error,
 * and the Error then picks the coarser cause. The text is built only on request from the public
 * fields, so changing one of them later changes the message.
 */
#include "platform/fs/FileException.h"

#include "platform/fs/OsError.h"
#include "platform/text/Text.h"

namespace fs {
namespace {

// What went wrong, with %s standing for the quoted file name.
const char* CauseTemplate(int cause) {
    // Each template needs exactly one %s, because GetErrorMessage passes a single argument, the
    // name. The parameter is an int since m_cause can hold any number; one outside the enum gets
    // the same text as generic.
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

// Several reasons share a cause, so the mapping cannot be reversed: exists becomes accessDenied,
// and nameTooLong becomes badPath. Reasons without a case end as generic.
FileException::Cause FileException::CauseOf(Error error) {
    switch (error) {
    case Error::none:
        return none;
    case Error::notFound:
        return fileNotFound;
    case Error::pathNotFound:
    case Error::nameTooLong:
    case Error::unnamable:
    case Error::badName:
        return badPath;
    case Error::tooManyOpenFiles:
        return tooManyOpenFiles;
    case Error::accessDenied:
    case Error::exists:
        return accessDenied;
    case Error::badHandle:
        return invalidFile;
    case Error::inUse:
        return removeCurrentDir;
    case Error::badSeek:
        return badSeek;
    case Error::ioError:
        return hardIO;
    case Error::sharingViolation:
        return sharingViolation;
    case Error::lockViolation:
        return lockViolation;
    case Error::diskFull:
        return diskFull;
    default:
        return generic;
    }
}

FileException FileException::FromError(Error error, long osError, std::string fileName) {
    FileException exception(CauseOf(error), osError, std::move(fileName));
    // The constructor leaves m_error at Error::other; without this line GetErrorMessage could not
    // tell unnamable from the other badPath reasons.
    exception.m_error = error;
    return exception;
}

FileException FileException::FromOsError(long osError, std::string fileName) {
    return FromError(ErrorOfOsCode(osError), osError, std::move(fileName));
}

FileException FileException::FromLastError(std::string fileName) {
    return FromError(LastError(), LastOsError(), std::move(fileName));
}

std::string FileException::GetErrorMessage() const {
    // The file name is already code page 936; the OS text is taken untranslated (plain ASCII),
    // so the whole message is valid code page 936.
    std::string name = m_strFileName.empty() ? std::string("an unnamed file") : "'" + m_strFileName + "'";
    // A name without a form on disk is the name's fault, whatever the cause says.
    const char* form = m_error == Error::unnamable ? "%s has no form that a file name on this system can take"
                                                   : CauseTemplate(m_cause);
    std::string message = text::Format(form, name.c_str());
    // This affects sentences that open with "an unnamed file"; a quoted name starts with an
    // apostrophe and keeps its case.
    if (!message.empty() && message[0] >= 'a' && message[0] <= 'z') message[0] = static_cast<char>(message[0] - 32);
    // Zero and the constructor's default of -1 add no system text.
    if (m_lOsError > 0) {
        const std::string osText = DescribeOsError(m_lOsError);
        message += text::Format(" (%s, error %ld)", osText.empty() ? "unknown error" : osText.c_str(), m_lOsError);
    }
    return message + ".";
}

const char* FileException::what() const noexcept {
    try {
        // Building the text can throw, for instance when memory runs out, and leaving a noexcept
        // function that way would end the program. The returned pointer refers to m_whatCache, so
        // it holds only until the next what() call or the end of this object.
        m_whatCache = GetErrorMessage();
        return m_whatCache.c_str();
    } catch (...) {
        return "file exception";
    }
}

}  // namespace fs
