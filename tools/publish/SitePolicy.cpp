/*
 * Holds a publication request against the site as it stands and works out the expiry text for the
 * new manifest. Check runs three rules in turn; they share only the problems list, to which each
 * appends, so one run reports every rule that is broken. The caller has to look at that list
 * before using the returned text, since a refused expiry can still come back as text.
 */
#include "tools/publish/SitePolicy.h"

#include "tools/publish/ExpiryTime.h"

namespace publish {

namespace stdfs = std::filesystem;

std::string SitePolicy::Check(const SiteRequest& request, const stdfs::path& site,
                              const std::optional<SiteManifest>& current, std::int64_t now,
                              std::vector<std::string>& problems) {
    CheckSiteFolder(request, site, problems);
    CheckSignature(request, site, problems);
    return CheckExpiry(request, current, now, problems);
}

void SitePolicy::CheckSiteFolder(const SiteRequest& request, const stdfs::path& site,
                                 std::vector<std::string>& problems) {
    std::error_code error;
    // symlink_status looks at the name itself without following it, so a link counts as present
    // even when its target is gone.
    if (!request.newSite && !stdfs::exists(stdfs::symlink_status(site, error)))
        problems.push_back(site.string() +
                           ": the site folder does not exist; give --new-site to make a new site there");
}

// Every player with a public key refuses an unsigned manifest, so losing the signature stops all
// their updates at once.
void SitePolicy::CheckSignature(const SiteRequest& request, const stdfs::path& site,
                                std::vector<std::string>& problems) {
    std::error_code error;
    // The options are tested first, so the disk is asked only when the signature could be lost
    // without leave.
    if (request.sign || request.allowUnsigned || !stdfs::exists(site / "update.xml.sig", error)) return;
    problems.push_back(
        "the site is signed (update.xml.sig) and this publication would not be: players with a public key "
        "would refuse it; give --sign <key>, or --unsigned to remove the signature");
}

std::string SitePolicy::CheckExpiry(const SiteRequest& request, const std::optional<SiteManifest>& current,
                                    std::int64_t now, std::vector<std::string>& problems) {
    if (request.expires.empty()) {
        // A site without a manifest has no expiry to lose, so its first publication may go without
        // one.
        if (current && !current->expires.empty() && !request.allowNoExpiry)
            problems.push_back("update.xml expires (" + current->expires +
                               ") and this publication would not: give --expires (such as +30d) to keep an "
                               "expiry date, or --no-expiry to drop it");
        return "";
    }
    const std::optional<std::int64_t> expires = ExpiryTime::Resolve(request.expires, now);
    if (!expires) {
        problems.push_back("--expires " + request.expires +
                           ": not a UTC time of the form YYYY-MM-DDThh:mm:ssZ nor a time from now such as +30d "
                           "or +12h");
        return "";
    }
    // An expired manifest is refused by every updater that checks it, so publishing one would
    // stop all updates at once; one that expires within the hour nearly as soon.
    if (*expires <= now)
        problems.push_back("--expires " + request.expires +
                           ": the time has passed; updaters would refuse the manifest");
    else if (*expires - now < kShortestExpiry)
        problems.push_back("--expires " + request.expires +
                           ": less than an hour from now; updaters would refuse the manifest before most players "
                           "see it");
    // Also reached after a time was refused just above. With now = 1000, a time of 1000 has
    // passed, 4599 is too close and 4600 is the first one accepted.
    return ExpiryTime::Format(*expires);
}

}  // namespace publish
