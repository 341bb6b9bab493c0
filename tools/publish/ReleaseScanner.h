#pragma once
// Reads a release folder into the items of an update site and checks everything the updater
// would refuse or mis-install before a single byte is written.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/publish/ReleaseItem.h"

namespace publish {

class ReleaseScanner {
public:
    explicit ReleaseScanner(std::filesystem::path releaseFolder);

    // Items sorted by name. Throws Refusal listing every problem found.
    std::vector<ReleaseItem> Scan();
    // Things worth knowing that do not stop publishing (e.g. a package re-fetched on every run).
    const std::vector<std::string>& Warnings() const { return m_warnings; }

    // A package entry or plain file of this size or more cannot be described in 32 bits.
    static constexpr std::uintmax_t kSizeLimit = std::uintmax_t(1) << 32;
    // More entries than this need the zip64 format, which the updater's reader does not read.
    static constexpr std::size_t kMaxEntries = 65535;

    // The mode a package entry carries: only what every checkout of the same tree agrees on.
    static unsigned PackagedMode(std::filesystem::perms permissions, bool isDirectory);

private:
    void AddTopLevel(const std::filesystem::directory_entry& entry, std::vector<ReleaseItem>& items);
    ReleaseItem ScanPlainFile(const std::filesystem::directory_entry& entry);
    ReleaseItem ScanPackage(const std::filesystem::directory_entry& entry);
    void AddPackageEntry(const std::filesystem::directory_entry& entry, const std::filesystem::path& folder,
                         ReleaseItem& package);
    void CheckItemName(const std::string& name, const std::filesystem::path& source);
    void CheckDuplicates(const std::vector<ReleaseItem>& items);
    std::string Shown(const std::filesystem::path& path) const;
    void Refuse(const std::filesystem::path& path, const std::string& rule);

    std::filesystem::path m_release;
    std::vector<std::string> m_problems;
    std::vector<std::string> m_warnings;
};

}  // namespace publish
