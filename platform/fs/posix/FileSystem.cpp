#include "platform/fs/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/fs/NativeName.h"
#include "platform/fs/Path.h"
#include "platform/fs/posix/ErrnoRecord.h"
#include "platform/fs/posix/TempBeside.h"

namespace fs {
namespace {

// Closes a descriptor on scope exit.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes now and reports the error close gives (write-back failures show up here).
    bool CloseChecked() {
        int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }

private:
    int m_fd;
};

std::optional<struct stat> LinkStatus(const char* path) {
    struct stat st {};
    if (lstat(path, &st) != 0) return std::nullopt;
    return st;
}

bool CopyData(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            ssize_t written = write(to, buffer + done, static_cast<size_t>(n - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            done += written;
        }
    }
}

// Puts a copy of the regular file src at dst: written to a temporary file beside dst and renamed
// into place, so dst is never seen half written.
bool CopyIntoPlace(const std::string& src, const struct stat& srcStatus, const std::string& dst, mode_t mode,
                   bool replace) {
    Descriptor in(open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in.Valid()) return false;
    std::string temp = TempPatternBeside(dst);
    Descriptor out(mkostemp(temp.data(), O_CLOEXEC));
    if (!out.Valid()) return false;
    const struct timespec times[2] = {srcStatus.st_atim, srcStatus.st_mtim};
    bool ok = CopyData(in.Get(), out.Get()) && fchmod(out.Get(), mode) == 0 && futimens(out.Get(), times) == 0 &&
              fsync(out.Get()) == 0;
    ok = out.CloseChecked() && ok;
    // Without the replace flag the final step must not overwrite a file that appeared meanwhile.
    if (ok) ok = replace ? rename(temp.c_str(), dst.c_str()) == 0 : link(temp.c_str(), dst.c_str()) == 0;
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return ok;
}

// MovePath on names in the system's own form.
bool MoveNative(const std::string& src, const std::string& dst, unsigned flags) {
    const bool replace = (flags & moveReplaceExisting) != 0;
    auto srcStatus = LinkStatus(src.c_str());
    if (!srcStatus) return false;
    if (dst.empty()) return errno = ENOENT, false;
    auto dstStatus = LinkStatus(dst.c_str());
    if (dstStatus) {
        if (!replace) return errno = EEXIST, false;
        if (S_ISDIR(dstStatus->st_mode) || S_ISDIR(srcStatus->st_mode)) return errno = EISDIR, false;
    }
    // A replaced regular file lends its permission bits (never set-id bits) to the new one.
    const bool keepMode = dstStatus && S_ISREG(dstStatus->st_mode) && S_ISREG(srcStatus->st_mode);
    const mode_t mode = (keepMode ? dstStatus->st_mode : srcStatus->st_mode) & 0777;
    int renamed = replace ? rename(src.c_str(), dst.c_str())
                          : renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && !replace && errno == EINVAL) {
        // File systems without RENAME_NOREPLACE: the existence check above has to do.
        renamed = rename(src.c_str(), dst.c_str());
    }
    if (renamed == 0) {
        if (keepMode) chmod(dst.c_str(), mode);
        return true;
    }
    if (errno != EXDEV) return false;
    if (!(flags & moveCopyAllowed)) return false;
    if (!S_ISREG(srcStatus->st_mode)) return errno = EXDEV, false;  // only files are copied across
    if (!CopyIntoPlace(src, *srcStatus, dst, mode, replace)) return false;
    return unlink(src.c_str()) == 0;
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    // Errors are not fatal here: the caller checks whether anything is left at the end.
    if (type == FTW_DP) {
        rmdir(path);
    } else {
        unlink(path);
    }
    return 0;
}

}  // namespace

bool CreateFolder(const std::string& path) {
    if (path.empty()) return RecordErrno(ENOENT);
    NativePath native(path);
    return native.Valid() && ReportErrno(mkdir(native.c_str(), 0777) == 0);
}

bool RemoveFolder(const std::string& path) {
    if (path.empty()) return RecordErrno(ENOENT);
    NativePath native(path);
    return native.Valid() && ReportErrno(rmdir(native.c_str()) == 0);
}

bool MovePath(const std::string& src, const std::string& dst, unsigned flags) {
    NativePath nativeSrc(src);
    if (!nativeSrc.Valid()) return false;
    NativePath nativeDst(dst);
    if (!nativeDst.Valid()) return false;
    return ReportErrno(MoveNative(nativeSrc.str(), nativeDst.str(), flags));
}

bool ExchangePaths(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return RecordErrno(ENOENT);
    NativePath nativeFirst(first);
    if (!nativeFirst.Valid()) return false;
    NativePath nativeSecond(second);
    if (!nativeSecond.Valid()) return false;
    if (renameat2(AT_FDCWD, nativeFirst.c_str(), AT_FDCWD, nativeSecond.c_str(), RENAME_EXCHANGE) == 0) return true;
    // EINVAL: the file system has no such rename (or the kernel predates it).
    if (errno == EINVAL) {
        RecordError(Error::cannotSwap, EINVAL);
        return false;
    }
    return RecordErrno();
}

bool RemoveFile(const std::string& path) {
    NativePath native(path);
    if (!native.Valid()) return false;
    auto status = LinkStatus(native.c_str());
    if (!status) return RecordErrno();
    if (S_ISDIR(status->st_mode)) return RecordErrno(EISDIR);
    return ReportErrno(unlink(native.c_str()) == 0);
}

bool DeleteTree(const std::string& path) {
    NativePath native(path);
    if (!native.Valid()) return false;
    auto status = LinkStatus(native.c_str());
    if (!status) return RecordErrno();
    if (!S_ISDIR(status->st_mode)) return ReportErrno(unlink(native.c_str()) == 0);
    // FTW_PHYS: symbolic links are reported as links and removed, never followed;
    // FTW_DEPTH: a folder's contents come before the folder itself.
    nftw(native.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (LinkStatus(native.c_str())) return RecordErrno(ENOTEMPTY);
    return true;
}

std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    NativePath native(path);
    if (!native.Valid()) return names;
    DIR* dir = opendir(native.c_str());
    if (!dir) {
        RecordErrno();
        return names;
    }
    bool unnamable = false;
    while (struct dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (auto converted = FromNativeName(name)) {
            names.push_back(std::move(*converted));
        } else {
            unnamable = true;
        }
    }
    closedir(dir);
    RecordError(unnamable ? Error::unnamable : Error::none, unnamable ? EILSEQ : 0);
    return names;
}

std::string GetCurrentFolder() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            buffer.resize(buffer.find('\0'));
            return FromNativeName(buffer).value_or(std::string());
        }
        if (errno != ERANGE) {
            RecordErrno();
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool SetCurrentFolder(const std::string& path) {
    if (path.empty()) return RecordErrno(ENOENT);
    NativePath native(path);
    return native.Valid() && ReportErrno(chdir(native.c_str()) == 0);
}

std::optional<std::string> PathForCLibrary(const std::string& path) { return ToNativeName(path); }

}  // namespace fs
