#include "platform/ipc/RegistryError.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/ipc/posix/RegistryFolderCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ipc {

namespace {

// Unset and empty variables look the same to the caller, so RegistryFolder moves on to its next
// choice for both.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string RegistryFolder() {
    std::string folder = Environment("QUILLARN_WINDOW_DIR");
    if (!folder.empty()) return folder;
    std::string runtime = Environment("XDG_RUNTIME_DIR");
    if (!runtime.empty()) return runtime + "/quillarn-windows";
    return "/tmp/quillarn-windows-" + std::to_string(geteuid());
}

std::optional<std::string> RegistryFolderProblem() {
    struct stat st;
    if (lstat(RegistryFolder().c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
    try {
        detail::CheckedRegistryFolder(false);
    } catch (const RegistryError& problem) {
        return problem.what();
    }
    return std::nullopt;
}

namespace detail {

std::string CheckedRegistryFolder(bool create) {
    std::string folder = RegistryFolder();
    // EEXIST is no failure: another process may have made the folder first, and the checks below
    // judge it either way.
    if (create && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw RegistryError("window registry " + folder + ": cannot create it: " + std::strerror(errno));
    struct stat st;
    // lstat does not follow a link, so even a link to a good folder fails the S_ISDIR test.
    if (lstat(folder.c_str(), &st) != 0) throw RegistryError("window registry " + folder + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) throw RegistryError("window registry " + folder + ": not a folder");
    if (st.st_uid != geteuid()) throw RegistryError("window registry " + folder + ": belongs to another user");
    // Mode 0750 leaves 050 and is refused; 0700 leaves 0.
    if ((st.st_mode & 077) != 0)
        throw RegistryError("window registry " + folder + ": open to other users (mode must be 0700)");
    return folder;
}

}  // namespace detail

}  // namespace ipc
