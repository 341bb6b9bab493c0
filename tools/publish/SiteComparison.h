#pragma once
// The release against what the site serves now: which items stay as they are, which are written
// anew, and which left the release and are listed as removed.
#include <filesystem>
#include <optional>
#include <vector>

#include "tools/publish/ManifestItem.h"
#include "tools/publish/Publication.h"
#include "tools/publish/ReleaseItem.h"
#include "tools/publish/SiteManifest.h"

namespace publish {

class SiteComparison {
public:
    // current: the site's manifest, when it has one.
    SiteComparison(std::filesystem::path site, const std::optional<SiteManifest>& current);

    // Each release item, in the release's order: kept (and described) when the site's file is the
    // one the manifest promised and holds what the release would put there (for a package: the
    // same names, bytes and modes, whatever its entry times); otherwise changed when the manifest
    // names the item, added when it does not.
    std::vector<PublishedItem> Compare(const std::vector<ReleaseItem>& release) const;

    struct Removals {
        std::vector<ManifestItem> now;     // items of the current manifest that left the release
        std::vector<ManifestItem> listed;  // the new manifest's removals: these and earlier ones, by name
    };
    // An item counts as gone when no release item has its name, letter case ignored (the
    // player's file system ignores it too). An earlier removal stays listed until an item of its
    // name comes back, so a player who skipped publications still learns of it.
    Removals ListRemovals(const std::vector<ReleaseItem>& release) const;

private:
    bool SiteHolds(const ReleaseItem& item, const ManifestItem& promised, ManifestItem& served) const;

    std::filesystem::path m_site;
    const std::optional<SiteManifest>& m_current;
};

}  // namespace publish
