/*
 * Tests by stat whether a path exists or is a folder; links are followed, so a dangling link
 * counts as missing, and a failed stat gives plain false.
 */
#include <sys/stat.h>

#include "platform/fs/NativeName.h"
#include "platform/fs/Path.h"

namespace fs {

bool PathFileExists(const std::string& path) {
    NativePath native(path);
    struct stat st {};
    return !path.empty() && native.Valid() && stat(native.c_str(), &st) == 0;
}

bool PathIsDirectory(const std::string& path) {
    NativePath native(path);
    struct stat st {};
    return !path.empty() && native.Valid() && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace fs
