/*
 * Keeps one failure record per thread and turns it into text. RecordError overwrites the record,
 * and LastErrorText prefers the system's description, falling back on DescribeReason. A record
 * stays until the thread's next RecordError, so it should be read right after the call that
 * failed.
 */
#include "platform/fs/Error.h"

#include "platform/fs/OsError.h"

namespace fs {
namespace {

struct ErrorRecord {
    Error error = Error::none;
    long osError = 0;
};

// Starts as Error::none and 0 on each thread, and needs no lock because each thread reaches only
// its own record.
ErrorRecord& ThisThreadsRecord() {
    thread_local ErrorRecord record;
    return record;
}

// For reasons found without a system call, which have no system text.
const char* DescribeReason(Error error) {
    switch (error) {
    case Error::none:
        return "no error";
    case Error::notFound:
        return "not found";
    case Error::pathNotFound:
        return "a folder on the way is missing";
    case Error::exists:
        return "it exists already";
    case Error::accessDenied:
        return "access denied";
    case Error::sharingViolation:
        return "in use by another open that does not share it this way";
    case Error::lockViolation:
        return "a locked region was accessed";
    case Error::nameTooLong:
        return "the name is too long";
    case Error::unnamable:
        return "the name has no form that a file name on this system can take";
    case Error::badName:
        return "the system refuses the name";
    case Error::notEmpty:
        return "the folder is not empty";
    case Error::inUse:
        return "in use by the system";
    case Error::tooManyOpenFiles:
        return "too many open files";
    case Error::diskFull:
        return "the disk is full";
    case Error::ioError:
        return "an I/O error was reported";
    case Error::badHandle:
        return "the file is not open";
    case Error::badSeek:
        return "the position cannot be reached";
    case Error::crossDevice:
        return "the names lie on different file systems";
    case Error::cannotSwap:
        return "the file system cannot swap two names in one step";
    default:
        // Reached by Error::other, and by a value added to the enum without a case here.
        return "an unexpected error";
    }
}

}  // namespace

Error LastError() { return ThisThreadsRecord().error; }

long LastOsError() { return ThisThreadsRecord().osError; }

std::string LastErrorText() {
    const long osError = LastOsError();
    // With RecordError(Error::badHandle) the number is 0, so the system is not asked and the text
    // is "the file is not open".
    std::string text = osError > 0 ? DescribeOsError(osError) : std::string();
    return text.empty() ? DescribeReason(LastError()) : text;
}

// Replaces both fields together, so leaving out osError resets an older number to 0.
void RecordError(Error error, long osError) { ThisThreadsRecord() = ErrorRecord{error, osError}; }

}  // namespace fs
