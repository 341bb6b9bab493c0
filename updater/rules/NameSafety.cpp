/*
 * Checks names as plain text, without touching the file system. FindUnsafeName tests for emptiness
 * first and returns the first rule broken, so "/../x" is reported as kAbsolute.
 */
#include "updater/rules/NameSafety.h"

#include "platform/fs/Path.h"

namespace rules {

UnsafeName FindUnsafeName(std::string_view name) {
    if (name.empty()) return UnsafeName::kEmpty;
    if (IsAbsolute(name)) return UnsafeName::kAbsolute;
    if (HasDotDotComponent(name)) return UnsafeName::kDotDotComponent;
    if (name.find(':') != std::string_view::npos) return UnsafeName::kColon;
    return UnsafeName::kNone;
}

bool IsAbsolute(std::string_view name) { return !name.empty() && fs::IsSeparator(name.front()); }

bool IsAbsolutePath(std::string_view path) {
    if (IsAbsolute(path)) return true;
    // The length test comes first, so indexes 0 to 2 exist.
    const bool driveLetter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return driveLetter && path[1] == ':' && fs::IsSeparator(path[2]);
}

// Compares whole components: "a/../b" is caught, "a..b" is not.
bool HasDotDotComponent(std::string_view name) {
    std::size_t start = 0;
    // start may equal the size, as after the trailing separator of "a/"; that last component is
    // empty.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !fs::IsSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace rules
