#pragma once
// The site's current update.xml as the next publication reads it: what players were told, so that
// unchanged items are kept as they are and items that left the release are listed as removed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/publish/ManifestItem.h"

namespace publish {

struct SiteManifest {
    std::string text;       // the file's bytes
    bool readable = false;  // well-formed, with the root element "manifest"
    std::optional<std::uint64_t> serial;
    std::string expires;  // empty: none
    std::vector<ManifestItem> items;
    std::vector<ManifestItem> removed;

    // nullopt when the file does not exist. Entries without a name, a size or a key are skipped
    // with a warning. Throws WriteFailure when the file exists but cannot be read.
    static std::optional<SiteManifest> Read(const std::filesystem::path& file, std::vector<std::string>& warnings);

    const ManifestItem* FindItem(std::string_view name) const;
};

}  // namespace publish
