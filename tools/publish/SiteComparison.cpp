#include "tools/publish/SiteComparison.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "tools/publish/ChunkIndexFile.h"
#include "tools/publish/FileDigest.h"
#include "tools/publish/PackageContents.h"

namespace publish {

namespace stdfs = std::filesystem;

namespace {

constexpr std::size_t kCompareBlock = 64 * 1024;

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return text;
}

// The manifest's digests are compared as the updater compares them: letter case ignored. A
// manifest without sha256 promised only the MD5.
bool Promised(const ManifestItem& served, const ManifestItem& promised) {
    return served.size == promised.size && Lowered(served.key) == Lowered(promised.key) &&
           (promised.sha256.empty() || Lowered(served.sha256) == Lowered(promised.sha256));
}

bool SameBytes(const stdfs::path& a, const stdfs::path& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) return false;
    std::string one(kCompareBlock, '\0');
    std::string two(kCompareBlock, '\0');
    for (;;) {
        first.read(one.data(), static_cast<std::streamsize>(one.size()));
        second.read(two.data(), static_cast<std::streamsize>(two.size()));
        const std::streamsize got = first.gcount();
        if (got != second.gcount() || std::memcmp(one.data(), two.data(), std::size_t(got)) != 0) return false;
        if (got == 0) return !first.bad() && !second.bad();
    }
}

std::set<std::string> LoweredNames(const std::vector<ReleaseItem>& release) {
    std::set<std::string> names;
    for (const ReleaseItem& item : release) names.insert(Lowered(item.name));
    return names;
}

bool ByName(const ManifestItem& a, const ManifestItem& b) { return a.name < b.name; }

}  // namespace

SiteComparison::SiteComparison(stdfs::path site, const std::optional<SiteManifest>& current)
    : m_site(std::move(site)), m_current(current) {}

std::vector<PublishedItem> SiteComparison::Compare(const std::vector<ReleaseItem>& release) const {
    std::vector<PublishedItem> items;
    for (const ReleaseItem& item : release) {
        PublishedItem published;
        published.kind = item.kind;
        published.entry.name = item.name;
        const ManifestItem* promised = m_current ? m_current->FindItem(item.name) : nullptr;
        if (!promised) {
            published.state = PublishedItem::State::added;
        } else if (SiteHolds(item, *promised, published.entry)) {
            published.state = PublishedItem::State::kept;
            published.described = true;
        } else {
            published.state = PublishedItem::State::changed;
        }
        items.push_back(std::move(published));
    }
    return items;
}

// served: the site file's line, filled in when the file is there.
bool SiteComparison::SiteHolds(const ReleaseItem& item, const ManifestItem& promised, ManifestItem& served) const {
    const stdfs::path file = m_site / item.name;
    std::error_code error;
    if (!stdfs::is_regular_file(stdfs::symlink_status(file, error))) return false;
    if (stdfs::file_size(file, error) != promised.size || error) return false;  // spares reading it
    const ManifestItem described = FileDigest::Describe(item.name, file);
    if (!Promised(described, promised)) return false;  // not the file players were told of
    const bool same = item.kind == ReleaseItem::Kind::package ? PackageContents::Matches(file, item.entries)
                                                              : SameBytes(item.source, file);
    if (!same) return false;
    served = described;
    // A big item is kept only with the index its line promises; otherwise both are written anew.
    if (!ChunkIndexFile::Wanted(item.kind, described.size)) return true;
    if (!ChunkIndexFile::SiteHolds(m_site, promised)) return false;
    served.chunks = promised.chunks;
    served.chunksSha256 = promised.chunksSha256;
    return true;
}

SiteComparison::Removals SiteComparison::ListRemovals(const std::vector<ReleaseItem>& release) const {
    Removals removals;
    if (!m_current) return removals;
    const std::set<std::string> present = LoweredNames(release);
    std::set<std::string> listed;
    for (const ManifestItem& item : m_current->items)
        if (!present.contains(Lowered(item.name)) && listed.insert(Lowered(item.name)).second)
            removals.now.push_back(item);
    removals.listed = removals.now;
    for (const ManifestItem& earlier : m_current->removed)
        if (!present.contains(Lowered(earlier.name)) && listed.insert(Lowered(earlier.name)).second)
            removals.listed.push_back(earlier);
    std::sort(removals.now.begin(), removals.now.end(), ByName);
    std::sort(removals.listed.begin(), removals.listed.end(), ByName);
    return removals;
}

}  // namespace publish
