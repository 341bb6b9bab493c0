#pragma once
// A private folder inside the site folder where new items are written before they are renamed
// into place, so a site that is being served never shows a half-written file. Removed with
// everything left in it when the object goes.
#include <filesystem>

namespace publish {

class StagingFolder {
public:
    explicit StagingFolder(const std::filesystem::path& siteFolder);  // throws WriteFailure
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace publish
