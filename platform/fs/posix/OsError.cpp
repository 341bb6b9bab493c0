/*
 * Maps errno values to the program's own Error codes and to a describing text. Several values
 * share one code, so the errno cannot be recovered from the Error: ENOSPC, EDQUOT and EFBIG all
 * become diskFull.
 */
#include "platform/fs/OsError.h"

#include <cerrno>
#include <cstring>

namespace fs {

Error ErrorOfOsCode(long osError) {
    switch (osError) {
    case 0:
        return Error::none;
    case ENOENT:
        return Error::notFound;
    case ENOTDIR:
    case ELOOP:
        return Error::pathNotFound;
    case EEXIST:
        return Error::exists;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return Error::accessDenied;
    // EWOULDBLOCK has the same value on Linux, so it lands here too, and a case of its own would
    // not compile.
    case EAGAIN:
        return Error::sharingViolation;
    case ENOLCK:
    case EDEADLK:
        return Error::lockViolation;
    case ENAMETOOLONG:
        return Error::nameTooLong;
    case EILSEQ:
        return Error::unnamable;
    case EINVAL:
        return Error::badName;
    case ENOTEMPTY:
        return Error::notEmpty;
    case EBUSY:
        return Error::inUse;
    case EMFILE:
    case ENFILE:
        return Error::tooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Error::diskFull;
    case EIO:
        return Error::ioError;
    case EBADF:
        return Error::badHandle;
    case ESPIPE:
    case EOVERFLOW:
        return Error::badSeek;
    case EXDEV:
        return Error::crossDevice;
    default:
        return Error::other;
    }
}

std::string DescribeOsError(long osError) {
    // Returns null for an unknown number, which must not reach the std::string constructor.
    const char* text = strerrordesc_np(static_cast<int>(osError));
    return text ? text : "";
}

}  // namespace fs
