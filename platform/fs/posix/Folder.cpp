#include "platform/fs/Folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "platform/fs/NativeName.h"
#include "platform/fs/posix/ErrnoRecord.h"

namespace fs {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The components of a name relative to a folder, in the system's own form. False for an absolute
// name or one that climbs out with "..": such names are refused, not cleaned up (Error::accessDenied);
// false as well for a name with no such form (Error::unnamable). The name is converted before it is
// split, so the second byte of a double-byte character never counts as a '\\'.
// folderOnly tells whether the name ends with a separator (names a folder, not a file).
bool SplitRelative(std::string_view name, std::vector<std::string>& parts, bool* folderOnly = nullptr) {
    std::optional<std::string> native = ToNativeName(name);
    if (!native) return false;
    const std::string_view relative = *native;
    if (folderOnly) *folderOnly = !relative.empty() && IsSeparator(relative.back());
    if (!relative.empty() && IsSeparator(relative.front())) return RecordErrno(EACCES);
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end])) ++end;
        const std::string_view part = relative.substr(start, end - start);
        if (part == "..") return RecordErrno(EACCES);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return true;
}

// A descriptor closed on every way out.
class Descriptor {
public:
    Descriptor() = default;
    ~Descriptor() { Reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void Reset(int fd) {
        if (m_fd >= 0) {
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// The sub-folder name of dir, only if it is a real folder (a link there makes this fail).
int OpenSubfolder(int dir, const std::string& name) {
    return ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int Fd(NativeHandle handle) { return static_cast<int>(handle); }

mode_t FolderMode(Access access) { return access.IsSystemDefault() ? 0777 : access.UnixPermissions(); }

// Walks down the given components from dir, creating missing levels when mode is given.
// Returns the descriptor of the last level (held by holder unless it is dir itself), or -1
// (errno set).
int WalkDown(int dir, const std::vector<std::string>& parts, size_t count, const mode_t* createMode,
             Descriptor& holder) {
    for (size_t i = 0; i < count; ++i) {
        int next = OpenSubfolder(dir, parts[i]);
        if (next < 0 && errno == ENOENT && createMode) {
            if (::mkdirat(dir, parts[i].c_str(), *createMode) != 0 && errno != EEXIST) return -1;
            next = OpenSubfolder(dir, parts[i]);
        }
        if (next < 0) return -1;
        holder.Reset(next);
        dir = next;
    }
    return dir;
}

std::optional<struct stat> LinkStatusAt(int dir, const std::string& name) {
    struct stat status {};
    if (::fstatat(dir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return status;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Removes the real folder name of dir with everything in it; links inside are removed, never
// entered. Failures are not fatal here: the caller looks at what is left.
void RemoveTreeAt(int dir, const std::string& name) {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    std::unique_ptr<DIR, DirCloser> listing(::fdopendir(fd));
    if (!listing) {
        ::close(fd);
        return;
    }
    // The names are taken first: the folder is not changed while it is being read.
    std::vector<std::string> children;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") children.push_back(child);
    }
    for (const std::string& child : children) {
        const auto status = LinkStatusAt(fd, child);
        if (status && S_ISDIR(status->st_mode))
            RemoveTreeAt(fd, child);
        else
            ::unlinkat(fd, child.c_str(), 0);
    }
    listing.reset();
    ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

Folder Folder::Current() { return Folder(AT_FDCWD, false); }

std::optional<Folder> Folder::Open(const std::string& path) {
    if (path.empty()) {
        RecordErrno(ENOENT);
        return std::nullopt;
    }
    NativePath native(path);
    if (!native.Valid()) return std::nullopt;
    const int fd = ::open(native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        RecordErrno();
        return std::nullopt;
    }
    return Folder(fd, true);
}

Folder::~Folder() {
    if (m_owned && m_handle != kNoNativeHandle) ::close(Fd(m_handle));
}

Folder::Folder(Folder&& other) noexcept
    : m_handle(std::exchange(other.m_handle, kNoNativeHandle)), m_owned(std::exchange(other.m_owned, false)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (m_owned && m_handle != kNoNativeHandle) ::close(Fd(m_handle));
        m_handle = std::exchange(other.m_handle, kNoNativeHandle);
        m_owned = std::exchange(other.m_owned, false);
    }
    return *this;
}

bool Folder::CreateSubfolders(std::string_view relative, Access access) const {
    std::vector<std::string> parts;
    if (!SplitRelative(relative, parts)) return false;
    Descriptor holder;
    const mode_t mode = FolderMode(access);
    return WalkDown(Fd(m_handle), parts, parts.size(), &mode, holder) != -1 || RecordErrno();
}

OutputFile Folder::CreateNewFile(std::string_view relative, Access access) const {
    std::vector<std::string> parts;
    bool folderOnly = false;
    if (!SplitRelative(relative, parts, &folderOnly)) return OutputFile();
    if (parts.empty() || folderOnly) {
        RecordErrno(EISDIR);
        return OutputFile();
    }
    Descriptor holder;
    const int dir = WalkDown(Fd(m_handle), parts, parts.size() - 1, nullptr, holder);
    if (dir == -1) {
        RecordErrno();
        return OutputFile();
    }
    const char* leaf = parts.back().c_str();
    // Always a new file: writing through an existing name could follow a link or change a file
    // hard-linked from elsewhere. A folder in the way stays and makes the create fail.
    // Exact bits are set after the create, so the file is never open to others in between.
    constexpr int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const mode_t createMode = access.IsSystemDefault() ? 0666 : 0600;
    int fd = ::openat(dir, leaf, kCreateNew, createMode);
    if (fd < 0 && errno == EEXIST && ::unlinkat(dir, leaf, 0) == 0) fd = ::openat(dir, leaf, kCreateNew, createMode);
    if (fd < 0) {
        RecordErrno();
        return OutputFile();
    }
    OutputFile file(fd);
    if (!access.IsSystemDefault() && ::fchmod(fd, access.UnixPermissions()) != 0) {
        RecordErrno();
        return OutputFile();
    }
    return file;
}

Folder::EntryKind Folder::KindOf(std::string_view relative) const {
    std::vector<std::string> parts;
    if (!SplitRelative(relative, parts) || parts.empty()) return EntryKind::kOther;
    Descriptor holder;
    int dir = Fd(m_handle);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto status = LinkStatusAt(dir, parts[i]);
        if (!status) return errno == ENOENT || errno == ENOTDIR ? EntryKind::kMissing : EntryKind::kOther;
        if (S_ISLNK(status->st_mode)) return EntryKind::kLink;
        const bool last = i + 1 == parts.size();
        if (last) {
            if (S_ISREG(status->st_mode)) return EntryKind::kFile;
            return S_ISDIR(status->st_mode) ? EntryKind::kFolder : EntryKind::kOther;
        }
        if (!S_ISDIR(status->st_mode)) return EntryKind::kOther;
        const int next = OpenSubfolder(dir, parts[i]);
        if (next < 0) return EntryKind::kOther;
        holder.Reset(next);
        dir = next;
    }
    return EntryKind::kOther;
}

bool Folder::RemoveEntry(std::string_view relative) const {
    std::vector<std::string> parts;
    if (!SplitRelative(relative, parts)) return false;
    if (parts.empty()) return RecordErrno(EACCES);  // never the folder itself
    Descriptor holder;
    const int dir = WalkDown(Fd(m_handle), parts, parts.size() - 1, nullptr, holder);
    if (dir == -1) return errno == ENOENT || RecordErrno();
    const std::string& leaf = parts.back();
    const auto status = LinkStatusAt(dir, leaf);
    if (!status) return errno == ENOENT || RecordErrno();
    if (S_ISDIR(status->st_mode)) {
        RemoveTreeAt(dir, leaf);
    } else if (::unlinkat(dir, leaf.c_str(), 0) != 0) {
        return RecordErrno();
    }
    if (LinkStatusAt(dir, leaf)) return RecordErrno(ENOTEMPTY);
    return true;
}

}  // namespace fs
