#pragma once
// Turns a release folder into an update site: every top-level plain file as an item, every
// top-level folder as a package "<folder>.zip", and update.xml describing them, written last
// (with its signature update.xml.sig when a signing key is given).
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/crypto/Ed25519.h"
#include "tools/publish/ManifestItem.h"
#include "tools/publish/ManifestWriter.h"
#include "tools/publish/ReleaseItem.h"

namespace publish {

struct PublishOptions {
    std::optional<crypto::Ed25519PrivateKey> signingKey;  // none: no signature is written
    std::string expires;                                  // YYYY-MM-DDThh:mm:ssZ; empty: none
};

class Publisher {
public:
    // Progress and warnings go to report.
    Publisher(std::filesystem::path releaseFolder, std::filesystem::path siteFolder, PublishOptions options,
              std::ostream& report);

    // Throws Refusal (nothing of the site changed) or WriteFailure.
    void Publish();

    static constexpr const char* kManifestName = "update.xml";
    static constexpr const char* kSignatureName = "update.xml.sig";

private:
    void CheckFolders() const;
    void CheckExpiry(std::int64_t now) const;
    std::vector<ReleaseItem> ScanRelease();
    void CheckNothingInTheWay(const std::vector<ReleaseItem>& items) const;
    ManifestItem Stage(const ReleaseItem& item, const std::filesystem::path& staging) const;
    static void WritePackage(const ReleaseItem& item, const std::filesystem::path& target);
    static ManifestItem Describe(const std::string& name, const std::filesystem::path& staged);
    void PutInPlace(const std::vector<ManifestItem>& items, const std::filesystem::path& staging) const;
    void WriteManifest(const ManifestHeader& header, const std::vector<ManifestItem>& items,
                       const std::filesystem::path& staging) const;
    void PutSignatureInPlace(const std::string& manifest, const std::filesystem::path& staging) const;
    void RemoveStaleSignature() const;

    std::filesystem::path m_release;
    std::filesystem::path m_site;
    PublishOptions m_options;
    std::ostream& m_report;
};

}  // namespace publish
