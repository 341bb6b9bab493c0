#pragma once
// The check: which items of the site's current release are out of date here. It fetches the
// manifest (and, when keys are configured, its signature, and holds it to its serial and
// expiry), then decides item by item in manifest order: a package by its record in
// verinfo.ini, a plain file by the digest of the installed file (from the digest cache while
// the cache vouches for it), and which removals apply (RemovalCheck). It shows nothing; what it
// decided and why, and which key vouched for the manifest, go to the run log.
#include <cstdint>
#include <memory>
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
    };

    ManifestCheck(const RunSettings& settings, RunLog& log);
    ~ManifestCheck();
    ManifestCheck(const ManifestCheck&) = delete;
    ManifestCheck& operator=(const ManifestCheck&) = delete;

    Result Run(const std::string& url);

private:
    void LogTrustSettings(const ManifestTrust& trust);
    void Decide(const Manifest& manifest, Result& result);
    void DecideRemovals(const Manifest& manifest, Result& result);
    net::HttpResponse FetchManifestPart(const std::string& url);
    bool IsSignedByTrustedKey(const ManifestTrust& trust, const std::string& url, const std::string& body);
    bool IsFresh(const ManifestTrust& trust, const ManifestRoot& root);

    const RunSettings& m_settings;
    RunLog& m_log;
    // The digests of installed files, made at the first plain item the check looks at.
    std::unique_ptr<DigestCache> m_digests;
};
