/*
 * Reads a whole profile file and updates it so that readers see either the old content or the new,
 * never half of it. An update reads the current file, passes its text to the callback, writes the
 * result to a temporary file in the same folder and renames that over the target. Nothing locks
 * the file between the read and the rename, so callers that may update it at once must take turns.
 */
#include "platform/fs/ProfileStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/fs/NativeName.h"
#include "platform/fs/posix/ErrnoRecord.h"
#include "platform/fs/posix/TempBeside.h"

namespace fs {
namespace {

// The whole file in the system's form of names; nullopt with errno set.
std::optional<std::string> ReadWholeFile(const char* path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the regular-file check
    // below then refuses it.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    const bool statted = fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        // A successful fstat leaves no useful errno, so EACCES stands for a file of the wrong
        // kind.
        const int saved = statted ? EACCES : errno;
        close(fd);
        errno = saved;
        return std::nullopt;
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int saved = errno;
            close(fd);
            if (n < 0) return errno = saved, std::nullopt;
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

mode_t NewFileMode() {
    // The process umask, read without changing it (umask() would race with other threads).
    mode_t mask = 022;
    if (auto status = ReadWholeFile("/proc/self/status")) {
        std::size_t at = status->find("Umask:");
        // The offset 6 skips "Umask:" and strtoul skips the blank after it. A value of 0022 read
        // as octal gives 0666 & ~022 = 0644.
        if (at != std::string::npos) mask = static_cast<mode_t>(std::strtoul(status->c_str() + at + 6, nullptr, 8));
    }
    return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes content to a temporary file beside target and renames it over target; errno set on failure.
bool ReplaceAtomically(const std::string& target, std::string_view content, std::optional<mode_t> mode) {
    std::string pattern = TempPatternBeside(target);
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // mkostemp creates the file with mode 0600, so the wanted mode is set explicitly. The fsync
    // comes before the rename, so the name does not come to stand for data that has not reached
    // the disk.
    bool ok = fchmod(fd, mode.value_or(NewFileMode())) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok && rename(pattern.c_str(), target.c_str()) == 0) return true;
    const int saved = errno;
    unlink(pattern.c_str());
    errno = saved;
    return false;
}

}  // namespace

std::optional<std::string> ReadProfileFile(const std::string& path) {
    NativePath native(path);
    if (!native.Valid()) return std::nullopt;
    auto content = ReadWholeFile(native.c_str());
    if (!content) RecordErrno();
    return content;
}

bool UpdateProfileFile(const std::string& path, const std::function<std::string(std::string_view)>& update) {
    if (path.empty()) return RecordErrno(ENOENT);
    NativePath native(path);
    if (!native.Valid()) return false;
    // Write through a symbolic link to its target rather than replacing the link.
    char resolved[PATH_MAX];
    // realpath fails when the file does not exist yet; the name as given is then the target.
    std::string target = realpath(native.c_str(), resolved) ? std::string(resolved) : native.str();
    std::optional<mode_t> mode;
    std::string content;
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return RecordErrno(EACCES);
        auto existing = ReadWholeFile(target.c_str());
        if (!existing) return RecordErrno();
        content = std::move(*existing);
        // An existing file keeps its permission bits; a new one gets its mode from NewFileMode.
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return RecordErrno();
    }
    // For a missing file the callback receives an empty string.
    return ReportErrno(ReplaceAtomically(target, update(content), mode));
}

}  // namespace fs
