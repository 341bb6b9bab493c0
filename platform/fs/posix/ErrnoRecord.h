#pragma once
// The POSIX backend works with errno inside and turns it into the fs error at its interface.
#include <cerrno>

#include "platform/fs/Error.h"
#include "platform/fs/OsError.h"

namespace fs {

// Records the reason errno holds; returns false for use in "return RecordErrno();".
inline bool RecordErrno() {
    const int osError = errno;
    RecordError(ErrorOfOsCode(osError), osError);
    return false;
}

inline bool RecordErrno(int osError) {
    errno = osError;
    return RecordErrno();
}

// Passes a result through, recording errno's reason when it is a failure.
inline bool ReportErrno(bool ok) { return ok || RecordErrno(); }

}  // namespace fs
