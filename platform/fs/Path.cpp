#include "platform/fs/Path.h"

#include "platform/text/Text.h"

namespace fs {
namespace {

// Index just past the last separator (0 when there is none): where the last component starts.
// Scanned from the front, because the second byte of a double-byte character can be 0x5C, the
// same byte as '\\', and is then no separator.
std::size_t LastComponentStart(std::string_view path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (text::IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
            ++i;
        } else if (IsSeparator(path[i])) {
            start = i + 1;
        }
    }
    return start;
}

bool EndsWithSeparator(std::string_view path) { return !path.empty() && LastComponentStart(path) == path.size(); }

// Index of the extension's dot, or path.size() when the last component has none.
std::size_t ExtensionStart(std::string_view path) {
    std::size_t start = LastComponentStart(path);
    std::size_t dot = path.rfind('.');
    return (dot != std::string_view::npos && dot >= start) ? dot : path.size();
}

}  // namespace

std::string FindFileName(std::string_view path) { return std::string(path.substr(LastComponentStart(path))); }

std::string FindExtension(std::string_view path) { return std::string(path.substr(ExtensionStart(path))); }

std::string RemoveExtension(std::string_view path) { return std::string(path.substr(0, ExtensionStart(path))); }

std::string RenameExtension(std::string_view path, std::string_view ext) {
    std::string result = RemoveExtension(path);
    result.append(ext);
    return result;
}

std::string AddExtension(std::string_view path, std::string_view ext) {
    std::string result(path);
    if (ExtensionStart(path) == path.size()) result.append(ext);
    return result;
}

std::string RemoveFileSpec(std::string_view path) {
    std::size_t start = LastComponentStart(path);
    if (start == 0) return std::string();
    if (start == 1) return std::string(path.substr(0, 1));  // the root keeps its separator
    return std::string(path.substr(0, start - 1));
}

std::string WithTrailingSeparator(std::string_view path) {
    std::string result(path);
    // An empty path stays empty, so a relative name joined to it does not turn into "/name".
    if (!result.empty() && !EndsWithSeparator(result)) result.push_back(kSeparator);
    return result;
}

std::string Combine(std::string_view folder, std::string_view name) {
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
    if (folder.empty()) return std::string(name);
    return WithTrailingSeparator(folder) + std::string(name);
}

}  // namespace fs
