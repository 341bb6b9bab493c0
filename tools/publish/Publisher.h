#pragma once
// Turns a release folder into an update site: every top-level plain file as an item, every
// top-level folder as a package "<folder>.zip", and update.xml describing them, written last
// (with its signature update.xml.sig when a signing key is given). Only what changed is written:
// an item whose site file already holds the release's contents is kept with its digest, and a
// publication that would change nothing leaves the site, serial included, as it is.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto/Ed25519.h"
#include "tools/publish/EntryTime.h"
#include "tools/publish/ManifestItem.h"
#include "tools/publish/Publication.h"
#include "tools/publish/ReleaseItem.h"
#include "tools/publish/SiteComparison.h"
#include "tools/publish/SiteManifest.h"

namespace publish {

struct PublishOptions {
    std::optional<crypto::Ed25519PrivateKey> signingKey;  // none: no signature is written
    bool allowUnsigned = false;                           // a signed site may lose its signature
    std::string expires;                                  // a UTC time or "+30d"; empty: none
    bool allowNoExpiry = false;                           // a site's expiry date may be dropped
    bool newSite = false;                                 // a missing site folder is made
    bool dryRun = false;                                  // nothing is written
    std::int64_t entryTime = EntryTime::kEarliest;        // every package entry's time
};

class Publisher {
public:
    Publisher(std::filesystem::path releaseFolder, std::filesystem::path siteFolder, PublishOptions options);

    // What was done (or, in a dry run, would be). Throws Refusal (nothing of the site changed)
    // or WriteFailure.
    Publication Publish();

    static constexpr const char* kManifestName = "update.xml";
    static constexpr const char* kSignatureName = "update.xml.sig";

private:
    std::vector<ReleaseItem> CheckAndScan(std::int64_t now);
    void CheckFolders() const;
    static void CheckChunkIndexNames(const std::vector<ReleaseItem>& release, std::vector<std::string>& problems);
    std::vector<ReleaseItem> ScanRelease(std::vector<std::string>& problems);
    SiteComparison::Removals CompareWithSite(const std::vector<ReleaseItem>& release);
    void DecideManifest(std::int64_t now, const std::vector<ManifestItem>& removals);
    void FindRemovedFiles();
    bool ManifestUnchanged(const std::vector<ManifestItem>& removals) const;
    bool SignatureUnchanged() const;
    void Write(const std::vector<ReleaseItem>& release, const std::vector<ManifestItem>& removals);
    void CheckNothingInTheWay() const;
    std::vector<std::string> Stage(const ReleaseItem& item, PublishedItem& published,
                                   const std::filesystem::path& staging) const;
    void WritePackage(const ReleaseItem& item, const std::filesystem::path& target) const;
    void PutInPlace(const std::vector<std::string>& names, const std::filesystem::path& staging) const;
    void WriteManifest(const std::vector<ManifestItem>& removals, const std::filesystem::path& staging);
    void PutSignatureInPlace(const std::string& manifest, const std::filesystem::path& staging) const;
    void RemoveStaleSignature() const;
    void DeleteRemovedFiles();
    void DeleteUnnamedIndexes();
    bool IsReleaseItem(const std::string& name) const;

    std::filesystem::path m_release;
    std::filesystem::path m_site;
    PublishOptions m_options;
    std::optional<SiteManifest> m_current;          // the site's manifest before this publication
    std::vector<std::filesystem::path> m_toDelete;  // the site files of this publication's removals
    Publication m_result;
};

}  // namespace publish
