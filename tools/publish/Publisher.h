#pragma once
// Turns a release folder into an update site: every top-level plain file as an item, every
// top-level folder as a package "<folder>.zip", and update.xml describing them, written last.
#include <filesystem>
#include <ostream>
#include <vector>

#include "tools/publish/ManifestItem.h"
#include "tools/publish/ReleaseItem.h"

namespace publish {

class Publisher {
public:
    // Progress and warnings go to report.
    Publisher(std::filesystem::path releaseFolder, std::filesystem::path siteFolder, std::ostream& report);

    // Throws Refusal (nothing of the site changed) or WriteFailure.
    void Publish();

    static constexpr const char* kManifestName = "update.xml";

private:
    void CheckFolders() const;
    std::vector<ReleaseItem> ScanRelease();
    void CheckNothingInTheWay(const std::vector<ReleaseItem>& items) const;
    ManifestItem Stage(const ReleaseItem& item, const std::filesystem::path& staging) const;
    static void WritePackage(const ReleaseItem& item, const std::filesystem::path& target);
    static ManifestItem Describe(const std::string& name, const std::filesystem::path& staged);
    void PutInPlace(const std::vector<ManifestItem>& items, const std::filesystem::path& staging) const;
    void WriteManifest(const std::vector<ManifestItem>& items, const std::filesystem::path& staging) const;

    std::filesystem::path m_release;
    std::filesystem::path m_site;
    std::ostream& m_report;
};

}  // namespace publish
