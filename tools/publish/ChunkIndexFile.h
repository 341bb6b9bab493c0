#pragma once
// The chunk index the site keeps beside a big plain item: which items get one, its name on the
// site, and whether the site still holds the one a manifest line promises.
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/publish/ManifestItem.h"
#include "tools/publish/ReleaseItem.h"

namespace publish::ChunkIndexFile {

// A plain item of this size or more gets an index, so that an updater with an older copy fetches
// only the chunks it lacks. A package is compressed throughout: a change anywhere changes all of
// it, so it stays whole.
inline constexpr std::uint32_t kChunkedFrom = 1024 * 1024;

bool Wanted(ReleaseItem::Kind kind, std::uint64_t size);
std::string NameFor(const std::string& itemName);

// The site's index for the line's item is there under its name and has the SHA-256 the line gives.
bool SiteHolds(const std::filesystem::path& site, const ManifestItem& line);

// Writes the index of the file served at `served` to `staged` and names it in the entry.
// Throws WriteFailure.
void Write(const std::filesystem::path& served, const std::filesystem::path& staged, ManifestItem& entry);

}  // namespace publish::ChunkIndexFile
