#pragma once
// The check: which items of the site's current release are out of date here. It fetches the
// manifest (and, when keys are configured, its signature, and holds it to its serial and
// expiry), then decides item by item in manifest order: a package by its record in
// verinfo.ini, a plain file by the digest of the installed file (from the digest cache while
// the cache vouches for it), and which removals apply (RemovalCheck). Given the manifest's
// address at several sites, it decides on the first acceptable one under the same rules for
// every site. It shows nothing; what it decided and why, and which key vouched for the
// manifest, go to the run log.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpGet.h"
#include "updater/check/ManifestReader.h"
#include "updater/settings/RunSettings.h"

class DigestCache;
class ManifestTrust;
class RunLog;

class ManifestCheck {
public:
    struct Result {
        bool failed = false;
        // The out-of-date items in manifest order, those decided before a failure included.
        std::vector<ManifestItem> stale;
        // The removals with something to do here; only when the check did not fail.
        std::vector<RemovedItem> removals;
        // Which of the addresses given gave the manifest decided on.
        std::size_t source = 0;
    };

    ManifestCheck(const RunSettings& settings, RunLog& log);
    ~ManifestCheck();
    ManifestCheck(const ManifestCheck&) = delete;
    ManifestCheck& operator=(const ManifestCheck&) = delete;

    Result Run(const std::string& url);
    // The manifest of the first address that gives an acceptable one (answered, signed and
    // fresh when keys are configured, every item readable); each address before it is passed
    // over with a line in the log saying why. When none gives one, fails as Run(url) does for
    // the last address, with its refusal. A local failure (an installed file that cannot be
    // read) fails at once: no other site would change it.
    Result Run(const std::vector<std::string>& urls);

private:
    // What one address gave: a manifest to decide on, or why not.
    struct Offer {
        std::optional<Manifest> manifest;
        std::uint64_t serial = 0;  // its serial, when keys are configured
        std::string refusal;       // why there is no manifest
        bool unreachable = false;  // the site gave no answer; refusal is the network's text

        static Offer Refused(std::string why) {
            Offer offer;
            offer.refusal = std::move(why);
            return offer;
        }
    };

    Offer Obtain(const std::string& url, const ManifestTrust& trust, bool& trustSettingsLogged);
    // Decides on the offered manifest: its serial kept, its items and removals decided.
    void Take(const ManifestTrust& trust, const Offer& offer, Result& result);
    void LogRefusal(const Offer& offer);
    static std::string PassOverReason(const Offer& offer);
    void LogTrustSettings(const ManifestTrust& trust);
    void Decide(const Manifest& manifest, Result& result);
    void DecideRemovals(const Manifest& manifest, Result& result);
    net::HttpResponse FetchManifestPart(const std::string& url);
    std::optional<std::string> SignatureRefusal(const ManifestTrust& trust, const std::string& url,
                                                const std::string& body);
    // On success gives the manifest's serial.
    std::optional<std::string> FreshnessRefusal(const ManifestTrust& trust, const ManifestRoot& root,
                                                std::uint64_t& serial);

    const RunSettings& m_settings;
    RunLog& m_log;
    // The digests of installed files, made at the first plain item the check looks at.
    std::unique_ptr<DigestCache> m_digests;
};
