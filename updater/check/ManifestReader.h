#pragma once
// The manifest's text read into what the check decides on: the root element's name and
// freshness claims, and the items in document order up to the first malformed one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/item/ItemPlace.h"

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
};

struct Manifest {
    ManifestRoot root;
    // The items before the first malformed one (those are still decided and queued).
    std::vector<ManifestItem> items;
    // An item lacks an attribute, has a size or SHA-256 that does not read, or a name that is
    // unsafe or does not fit the queue record: the whole check fails.
    bool malformed = false;
};

namespace ManifestReader {

// nullopt when the body is not well-formed XML. ownProgramName: the running updater's file name.
std::optional<Manifest> Read(const std::string& body, std::string_view ownProgramName);

}  // namespace ManifestReader
