#pragma once
// The manifest's text read into what the check decides on: the root element's name and
// freshness claims, the items in document order up to the first malformed one, and the items
// listed as removed (a malformed one is passed by with the reason, for the log).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/item/ChunkIndexRef.h"
#include "updater/item/ItemPlace.h"
#include "updater/item/RemovedItem.h"

// The manifest's root element as the freshness check needs it.
struct ManifestRoot {
    std::string name;
    std::optional<std::string> serial;
    std::optional<std::string> expires;
};

struct ManifestItem {
    std::string name;  // code page 936
    std::uint32_t size = 0;
    std::string key;
    std::string sha256;  // lower case; empty when the manifest gives none
    ItemPlace place;
    // From the attributes "chunks" (the index's name) and "chunkssha256"; empty when the item has
    // none or they do not read (the item is then fetched whole, as by an updater before them).
    ChunkIndexRef chunkIndex;
};

struct Manifest {
    ManifestRoot root;
    // The items before the first malformed one (those are still decided and queued).
    std::vector<ManifestItem> items;
    // An item lacks an attribute, has a size or SHA-256 that does not read, or a name that is
    // unsafe or does not fit the queue record: the whole check fails.
    bool malformed = false;
    // The <removed> elements that read whole, in document order.
    std::vector<RemovedItem> removals;
    // Why each other <removed> element was passed by (code page 936): a removal that cannot be
    // read is never acted on, and it takes nothing else of the manifest with it.
    std::vector<std::string> ignoredRemovals;
};

namespace ManifestReader {

// nullopt when the body is not well-formed XML. ownProgramName: the running updater's file name.
std::optional<Manifest> Read(const std::string& body, std::string_view ownProgramName);

}  // namespace ManifestReader
