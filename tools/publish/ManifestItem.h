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
    // A big plain item's chunk index beside it on the site, and the index's SHA-256; empty for
    // a smaller item, a package and a removal.
    std::string chunks;
    std::string chunksSha256;

    bool operator==(const ManifestItem&) const = default;
};

}  // namespace publish
