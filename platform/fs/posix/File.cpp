#include "platform/fs/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/fs/NativeName.h"
#include "platform/fs/posix/ErrnoRecord.h"

namespace fs {
namespace {

// Share modes are emulated with open-file-description locks (F_OFD_SETLK/F_OFD_GETLK), so they
// hold between processes and also between two opens in one process. Four marker bytes far beyond
// any real data (offsets kShareLockBase + 0..3) carry the state of every open of the file:
//     +0 "reading"      shared lock held by every open with read access
//     +1 "writing"      shared lock held by every open with write access
//     +2 "denies read"  shared lock held by every open with shareDenyRead or shareExclusive/Compat
//     +3 "denies write" shared lock held by every open with shareDenyWrite or shareExclusive/Compat
// An open first takes its own markers, then probes (F_OFD_GETLK for an exclusive lock) the
// "denies X" byte for every access X it wants and the "X-ing" byte for every X it denies; any
// other holder there means a sharing violation. Setting before probing means two racing opens
// can never both succeed (at worst both fail).
constexpr int64_t kShareLockBase = INT64_C(0x7FFFFFFFFFFF0000);

int Fd(NativeHandle handle) { return static_cast<int>(handle); }

enum MarkerByte { markerReading = 0, markerWriting = 1, markerDeniesRead = 2, markerDeniesWrite = 3 };

struct ShareRequest {
    bool reads = false;
    bool writes = false;
    bool deniesRead = false;
    bool deniesWrite = false;
};

bool DecodeFlags(unsigned flags, ShareRequest& request) {
    switch (flags & 0x3u) {
    case File::modeRead:
        request.reads = true;
        break;
    case File::modeWrite:
        request.writes = true;
        break;
    case File::modeReadWrite:
        request.reads = request.writes = true;
        break;
    default:
        return false;
    }
    switch (flags & 0x70u) {
    case File::shareCompat:  // behaves as exclusive
    case File::shareExclusive:
        request.deniesRead = request.deniesWrite = true;
        break;
    case File::shareDenyWrite:
        request.deniesWrite = true;
        break;
    case File::shareDenyRead:
        request.deniesRead = true;
        break;
    case File::shareDenyNone:
        break;
    default:
        return false;
    }
    return true;
}

struct flock MarkerLock(short type, MarkerByte marker) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(kShareLockBase + marker);
    lock.l_len = 1;
    lock.l_pid = 0;  // required for OFD locks
    return lock;
}

// File systems without lock support do not get share-mode emulation rather than no files at all.
bool LockingUnsupported(int err) { return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP; }

// Takes this open's marker. Shared locks need a readable descriptor; a write-only descriptor
// (file without read permission) falls back to an exclusive marker, which is stricter.
int TakeMarker(int fd, MarkerByte marker, bool readable) {
    struct flock lock = MarkerLock(readable ? F_RDLCK : F_WRLCK, marker);
    while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR) continue;
        if (LockingUnsupported(errno)) return 0;
        return errno == EAGAIN || errno == EACCES ? EAGAIN : errno;
    }
    return 0;
}

// True when another open holds the marker.
bool MarkerHeldElsewhere(int fd, MarkerByte marker) {
    struct flock lock = MarkerLock(F_WRLCK, marker);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

// Publishes this open's access and denials, then checks the other opens' (see File.h).
// Returns 0 or an errno value (EAGAIN for a sharing violation).
int ApplyShareMode(int fd, const ShareRequest& request, bool readable) {
    const std::pair<bool, MarkerByte> own[] = {{request.reads, markerReading},
                                               {request.writes, markerWriting},
                                               {request.deniesRead, markerDeniesRead},
                                               {request.deniesWrite, markerDeniesWrite}};
    for (const auto& [wanted, marker] : own) {
        if (!wanted) continue;
        if (int err = TakeMarker(fd, marker, readable)) return err;
    }
    const std::pair<bool, MarkerByte> conflicts[] = {{request.reads, markerDeniesRead},
                                                     {request.writes, markerDeniesWrite},
                                                     {request.deniesRead, markerReading},
                                                     {request.deniesWrite, markerWriting}};
    for (const auto& [relevant, marker] : conflicts) {
        if (relevant && MarkerHeldElsewhere(fd, marker)) return EAGAIN;
    }
    return 0;
}

int OpenDescriptor(const char* path, unsigned flags, const ShareRequest& request, bool& readable) {
    // O_NONBLOCK keeps a FIFO from blocking the open. Only regular files are kept open, whose
    // reads and writes it does not change, so it is left set (two system calls less per file).
    int osFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (flags & File::modeCreate) osFlags |= O_CREAT;
    // Write-only opens still read-enable the descriptor when permitted, so their share markers
    // can be shared locks; Read() refuses by the object's own mode.
    readable = true;
    int fd = -1;
    do {
        fd = open(path, osFlags | (request.writes ? O_RDWR : O_RDONLY), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES && request.writes && !request.reads) {
        readable = false;
        do {
            fd = open(path, osFlags | O_WRONLY, 0666);
        } while (fd < 0 && errno == EINTR);
    }
    return fd;
}

// A file object opens regular files only (folders and devices are refused like a denied access).
// Truncating a file that is already empty would still make ext4 write it out when it is
// closed (its guard for files replaced by truncation): a disk wait for every new file.
bool IsEmptyFile(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && st.st_size == 0;
}

int CheckRegularFile(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EACCES;
    return 0;
}

bool FolderExists(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return true;
    std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool File::Open(const std::string& path, unsigned flags, FileException* error) {
    CloseQuietly();
    NativePath native(path);
    auto fail = [&](int err) {
        RecordErrno(err);
        // A missing folder on the way is a bad path, not a missing file.
        if (err == ENOENT && !FolderExists(native.str())) RecordError(Error::pathNotFound, err);
        if (error) *error = FileException::FromLastError(path);
        return false;
    };
    ShareRequest request;
    if (path.empty()) return fail(ENOENT);
    if (!native.Valid()) {
        if (error) *error = FileException::FromLastError(path);
        return false;
    }
    if (!DecodeFlags(flags, request)) return fail(EINVAL);

    bool readable = true;
    int fd = OpenDescriptor(native.c_str(), flags, request, readable);
    if (fd < 0) return fail(errno);
    int err = CheckRegularFile(fd);
    if (err == 0) err = ApplyShareMode(fd, request, readable);
    // Truncation waits for the share check, so a refused open never empties a file in use.
    if (err == 0 && (flags & modeCreate) && !(flags & modeNoTruncate) && !IsEmptyFile(fd) && ftruncate(fd, 0) != 0)
        err = errno;
    if (err != 0) {
        close(fd);
        return fail(err);
    }
    m_handle = fd;
    m_flags = flags;
    m_path = path;
    return true;
}

unsigned File::Read(void* buf, unsigned count) {
    if (!IsOpen()) ThrowError(Error::badHandle, EBADF);
    if ((m_flags & 0x3u) == modeWrite) ThrowError(Error::accessDenied, EBADF);
    unsigned total = 0;
    auto* out = static_cast<char*>(buf);
    while (total < count) {
        ssize_t n = read(Fd(m_handle), out + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ThrowOsError(errno);
        if (n == 0) break;
        total += static_cast<unsigned>(n);
    }
    return total;
}

void File::Write(const void* buf, unsigned count) {
    if (!IsOpen()) ThrowError(Error::badHandle, EBADF);
    if ((m_flags & 0x3u) == modeRead) ThrowError(Error::accessDenied, EBADF);
    unsigned total = 0;
    const auto* in = static_cast<const char*>(buf);
    while (total < count) {
        ssize_t n = write(Fd(m_handle), in + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ThrowOsError(errno);
        if (n == 0) ThrowOsError(ENOSPC);
        total += static_cast<unsigned>(n);
    }
}

uint64_t File::Seek(int64_t offset, SeekPosition from) {
    if (!IsOpen()) ThrowError(Error::badHandle, EBADF);
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (from < begin || from > end) ThrowError(Error::badSeek, EINVAL);
    off_t position = lseek(Fd(m_handle), static_cast<off_t>(offset), kWhence[from]);
    if (position < 0) ThrowError(Error::badSeek, errno);
    return static_cast<uint64_t>(position);
}

uint64_t File::GetPosition() const {
    if (!IsOpen()) ThrowError(Error::badHandle, EBADF);
    off_t position = lseek(Fd(m_handle), 0, SEEK_CUR);
    if (position < 0) ThrowError(Error::badSeek, errno);
    return static_cast<uint64_t>(position);
}

uint64_t File::GetLength() const {
    if (!IsOpen()) ThrowError(Error::badHandle, EBADF);
    struct stat st {};
    if (fstat(Fd(m_handle), &st) != 0) ThrowOsError(errno);
    return static_cast<uint64_t>(st.st_size);
}

void File::SetLength(uint64_t length) {
    if (!IsOpen()) ThrowError(Error::badHandle, EBADF);
    if (length > static_cast<uint64_t>(INT64_MAX)) ThrowOsError(EFBIG);
    int result;
    do {
        result = ftruncate(Fd(m_handle), static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    if (result != 0) ThrowOsError(errno);
}

void File::Flush() {
    if (!IsOpen()) ThrowError(Error::badHandle, EBADF);
    if (fsync(Fd(m_handle)) != 0 && errno != EINVAL && errno != EROFS) ThrowOsError(errno);
}

void File::Close() {
    if (!IsOpen()) return;
    const int fd = static_cast<int>(std::exchange(m_handle, kNoNativeHandle));
    // The descriptor is gone after close even when it reports an error, so never retry.
    if (close(fd) != 0 && errno != EINTR) ThrowOsError(errno);
}

void File::CloseQuietly() noexcept {
    if (IsOpen()) close(static_cast<int>(std::exchange(m_handle, kNoNativeHandle)));
}

}  // namespace fs
