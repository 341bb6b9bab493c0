#pragma once
// What a package on the site holds, compared with what the release would put in it: the site's
// package is kept as it is when nothing the updater installs would differ, so a new entry time
// (another SOURCE_DATE_EPOCH) alone never makes players fetch a package again.
#include <filesystem>
#include <vector>

#include "tools/publish/ReleaseItem.h"

namespace publish {

class PackageContents {
public:
    // True when the archive holds exactly these entries in this order: the same names, kinds,
    // modes and bytes. False for anything else, an archive that cannot be read included.
    static bool Matches(const std::filesystem::path& archive, const std::vector<PackageEntry>& entries);
};

}  // namespace publish
