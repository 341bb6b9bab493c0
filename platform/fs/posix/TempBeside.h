#pragma once
// The mkstemp pattern of a temporary file in the same folder as a file, both in the system's own
// form of names: only '/' separates there (a '\' is part of a name).
#include <string>

namespace fs {

inline std::string TempPatternBeside(const std::string& nativePath) {
    const std::size_t slash = nativePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : nativePath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
    return (slash == std::string::npos ? folder + "/" : folder) + "." + name + ".XXXXXX";
}

}  // namespace fs
