#pragma once
// What a release folder holds, as the site will offer it: plain files, and packages made of a
// top-level folder's tree.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace publish {

// One file or folder inside a package; name relative to the package folder, '/' separated,
// folders with a trailing '/'.
struct PackageEntry {
    std::string name;
    std::filesystem::path source;
    bool isDirectory = false;
    unsigned permissions = 0;  // 0644 or 0755, without the owner's write bit for a read-only one
};

struct ReleaseItem {
    enum class Kind { plainFile, package };

    Kind kind = Kind::plainFile;
    std::string name;                   // as in the manifest: "file" or "<folder>.zip"
    std::filesystem::path source;       // the file, or the package's folder
    std::vector<PackageEntry> entries;  // packages only, in archive order
};

}  // namespace publish
