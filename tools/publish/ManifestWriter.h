#pragma once
// Produces update.xml, UTF-8: the root "manifest" with its serial (and expiry date when one is
// set), then "/manifest/velmora/item" elements with name, size, key and sha256, then
// "/manifest/velmora/removed" elements of the same form for items that left the release (the
// updater selects items by their element's name, so one that knows no removals passes them by).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/publish/ManifestItem.h"

namespace publish {

struct ManifestHeader {
    std::uint64_t serial = 0;
    std::string expires;  // YYYY-MM-DDThh:mm:ssZ; empty: the manifest does not expire
};

class ManifestWriter {
public:
    // The whole document as text; throws WriteFailure when libxml2 fails.
    static std::string Compose(const ManifestHeader& header, const std::vector<ManifestItem>& items,
                               const std::vector<ManifestItem>& removed);
};

}  // namespace publish
