#pragma once
// Why the last failing fs call of this thread failed, in the terms callers act on. Every call that
// fails records its reason here (each thread has its own record); a call that succeeds leaves the
// record as it was unless its own description says otherwise.
#include <string>

namespace fs {

enum class Error {
    none,
    notFound,          // nothing at the name
    pathNotFound,      // a folder on the way is missing or is no folder
    exists,            // something is already at the name
    accessDenied,      // refused by permissions, or the name is a folder or a read-only file
    sharingViolation,  // another open's share mode refuses this one
    lockViolation,
    nameTooLong,
    unnamable,  // the name has no form on disk (see NativeName.h)
    badName,    // a name the system refuses as written (a NUL inside, a reserved character)
    notEmpty,   // a folder that still holds entries
    inUse,      // busy: the current folder, a mount point
    tooManyOpenFiles,
    diskFull,   // the disk or the user's quota is full, or a file grew past the largest size
    ioError,    // the device reported a hardware error
    badHandle,  // a file object that is not open
    badSeek,
    crossDevice,  // a move between two file systems without permission to copy
    cannotSwap,   // the file system has no exchange of two names in one step
    other
};

Error LastError();
// The system's own number for the last failure (errno, or the Windows error code); 0 when the
// reason was found by this layer without a system call.
long LastOsError();
// The system's description of the last failure, or this layer's own when the system has none.
std::string LastErrorText();

// Records a failure of the calling thread.
void RecordError(Error error, long osError = 0);

}  // namespace fs
