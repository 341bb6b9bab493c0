/*
 * Answers the fixture's questions about modes, links and times on POSIX through lstat, which
 * describes a link itself and not its target; a path that cannot be read throws, except in the
 * link test, which then says false.
 */
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "tests/zip/ZipFixture.h"

namespace ziptest {

namespace {

struct stat LinkStatus(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) throw std::runtime_error("lstat " + path);
    return status;
}

}  // namespace

testing::AssertionResult PermissionsMatch(const std::string& path, unsigned posixMode) {
    // The mask keeps the set-user, set-group and sticky bits, so 04755 does not pass for 0755.
    const unsigned actual = LinkStatus(path).st_mode & 07777;
    if (actual == posixMode) return testing::AssertionSuccess();
    return testing::AssertionFailure() << path << " has mode 0" << std::oct << actual << ", expected 0" << posixMode;
}

bool IsSymbolicLink(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

int64_t LastWriteSeconds(const std::string& path) { return LinkStatus(path).st_mtim.tv_sec; }
int64_t LastAccessSeconds(const std::string& path) { return LinkStatus(path).st_atim.tv_sec; }

bool MakeSymbolicLink(const std::string& target, const std::string& link, bool toFolder) {
    // These overloads throw on failure, so false is never returned here.
    if (toFolder)
        std::filesystem::create_directory_symlink(target, link);
    else
        std::filesystem::create_symlink(target, link);
    return true;
}

}  // namespace ziptest
