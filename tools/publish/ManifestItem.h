#pragma once
// One line of the manifest: what the site serves under a name (an <item>), or what it served
// under a name that left the release (a <removed>).
#include <cstdint>
#include <string>

namespace publish {

struct ManifestItem {
    std::string name;
    std::uint32_t size = 0;  // bytes
    std::string key;         // MD5 digest text of the file as served
    std::string sha256;      // SHA-256 digest text of the same bytes; empty only for a removal
                             // taken from a manifest that had none

    bool operator==(const ManifestItem&) const = default;
};

}  // namespace publish
