#pragma once
// Produces update.xml: "/manifest/velmora/item" elements with name, size and key, UTF-8.
#include <string>
#include <vector>

#include "tools/publish/ManifestItem.h"

namespace publish {

class ManifestWriter {
public:
    // The whole document as text; throws WriteFailure when libxml2 fails.
    static std::string Compose(const std::vector<ManifestItem>& items);
};

}  // namespace publish
