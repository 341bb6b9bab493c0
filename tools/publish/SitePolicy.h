#pragma once
// What a publication may do to a site without being told twice: it never creates a site folder
// that a typing slip named, never drops a signature and never drops an expiry date. Each needs its
// own option (--new-site, --unsigned, --no-expiry); without it the publication is refused before
// anything is written. An expiry date is checked as well.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/publish/SiteManifest.h"

namespace publish {

struct SiteRequest {
    bool sign = false;
    bool allowUnsigned = false;
    std::string expires;  // as given: a UTC time or a time from now ("+30d"); empty: none
    bool allowNoExpiry = false;
    bool newSite = false;
};

class SitePolicy {
public:
    // An expiry date this close is refused: players who start later would find the site refused.
    static constexpr std::int64_t kShortestExpiry = 3600;

    // The manifest's expiry text ("" for none); every rule the request breaks is added to
    // problems. site: the site folder; current: its manifest, when it has one.
    static std::string Check(const SiteRequest& request, const std::filesystem::path& site,
                             const std::optional<SiteManifest>& current, std::int64_t now,
                             std::vector<std::string>& problems);

private:
    static void CheckSiteFolder(const SiteRequest& request, const std::filesystem::path& site,
                                std::vector<std::string>& problems);
    static void CheckSignature(const SiteRequest& request, const std::filesystem::path& site,
                               std::vector<std::string>& problems);
    static std::string CheckExpiry(const SiteRequest& request, const std::optional<SiteManifest>& current,
                                   std::int64_t now, std::vector<std::string>& problems);
};

}  // namespace publish
