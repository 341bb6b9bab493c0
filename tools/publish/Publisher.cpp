#include "tools/publish/Publisher.h"

#include <fstream>

#include "tools/publish/FileDigest.h"
#include "tools/publish/ManifestWriter.h"
#include "tools/publish/PackageWriter.h"
#include "tools/publish/Refusal.h"
#include "tools/publish/ReleaseScanner.h"
#include "tools/publish/StagingFolder.h"
#include "tools/publish/WriteFailure.h"

namespace publish {

namespace stdfs = std::filesystem;

namespace {

// True when inner is outer itself or lies below it.
bool IsWithin(const stdfs::path& inner, const stdfs::path& outer)
{
    const stdfs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

Publisher::Publisher(stdfs::path releaseFolder, stdfs::path siteFolder, std::ostream& report)
    : m_release(std::move(releaseFolder)), m_site(std::move(siteFolder)), m_report(report)
{
}

void Publisher::Publish()
{
    CheckFolders();
    const std::vector<ReleaseItem> releaseItems = ScanRelease();
    stdfs::create_directories(m_site);
    CheckNothingInTheWay(releaseItems);

    StagingFolder staging(m_site);
    std::vector<ManifestItem> manifestItems;
    for (const ReleaseItem& item : releaseItems)
        manifestItems.push_back(Stage(item, staging.Path()));
    PutInPlace(manifestItems, staging.Path());
    WriteManifest(manifestItems, staging.Path());
}

void Publisher::CheckFolders() const
{
    if (!stdfs::is_directory(m_release))
        throw Refusal({m_release.string() + ": the release folder does not exist or is not a folder"});
    if (stdfs::exists(m_site) && !stdfs::is_directory(m_site))
        throw Refusal({m_site.string() + ": the site folder is not a folder"});
    const stdfs::path release = stdfs::canonical(m_release);
    const stdfs::path site = stdfs::weakly_canonical(m_site);
    if (IsWithin(site, release) || IsWithin(release, site))
        throw Refusal({"the site folder and the release folder must not lie one inside the other"});
}

std::vector<ReleaseItem> Publisher::ScanRelease()
{
    ReleaseScanner scanner(m_release);
    std::vector<ReleaseItem> items = scanner.Scan();
    for (const std::string& warning : scanner.Warnings())
        m_report << "warning: " << warning << '\n';
    return items;
}

// Checked before anything is written, so a folder sitting where an item goes does not leave
// the site half updated.
void Publisher::CheckNothingInTheWay(const std::vector<ReleaseItem>& items) const
{
    auto checkTarget = [&](const std::string& name) {
        if (stdfs::is_directory(stdfs::symlink_status(m_site / name)))
            throw WriteFailure((m_site / name).string() + ": a folder is in the way of the site item");
    };
    for (const ReleaseItem& item : items)
        checkTarget(item.name);
    checkTarget(kManifestName);
}

ManifestItem Publisher::Stage(const ReleaseItem& item, const stdfs::path& staging) const
{
    const stdfs::path target = staging / item.name;
    if (item.kind == ReleaseItem::Kind::package)
        WritePackage(item, target);
    else
        stdfs::copy_file(item.source, target);
    ManifestItem described = Describe(item.name, target);
    m_report << described.name << "  " << described.size << "  " << described.key << '\n';
    return described;
}

void Publisher::WritePackage(const ReleaseItem& item, const stdfs::path& target)
{
    PackageWriter package(target);
    for (const PackageEntry& entry : item.entries)
        package.Add(entry);
    package.Finish();
}

// Size and key come from the file exactly as it will be served.
ManifestItem Publisher::Describe(const std::string& name, const stdfs::path& staged)
{
    const std::uintmax_t size = stdfs::file_size(staged);
    if (size >= ReleaseScanner::kSizeLimit)
        throw Refusal({name + ": the site file has 4 GiB or more; the manifest's size is a 32-bit number"});
    return ManifestItem{name, static_cast<std::uint32_t>(size), FileDigest::Text(staged)};
}

void Publisher::PutInPlace(const std::vector<ManifestItem>& items, const stdfs::path& staging) const
{
    for (const ManifestItem& item : items)
        stdfs::rename(staging / item.name, m_site / item.name);
}

// Written to the side and renamed, so a reader sees the old manifest or the new one, never a part.
void Publisher::WriteManifest(const std::vector<ManifestItem>& items, const stdfs::path& staging) const
{
    const std::string text = ManifestWriter::Compose(items);
    const stdfs::path staged = staging / kManifestName;
    {
        std::ofstream output(staged, std::ios::binary | std::ios::trunc);
        output.write(text.data(), static_cast<std::streamsize>(text.size()));
        output.close();
        if (!output)
            throw WriteFailure("cannot write " + staged.string());
    }
    stdfs::rename(staged, m_site / kManifestName);
    m_report << "wrote " << (m_site / kManifestName).string() << " with " << items.size() << " item"
             << (items.size() == 1 ? "" : "s") << '\n';
}

}  // namespace publish
