#include "tools/publish/Publisher.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/crypto/Base64.h"
#include "platform/text/Text.h"
#include "tools/publish/ChunkIndexFile.h"
#include "tools/publish/FileDigest.h"
#include "tools/publish/KeyFile.h"
#include "tools/publish/ManifestSerial.h"
#include "tools/publish/ManifestWriter.h"
#include "tools/publish/NameRules.h"
#include "tools/publish/PackageWriter.h"
#include "tools/publish/Refusal.h"
#include "tools/publish/ReleaseScanner.h"
#include "tools/publish/SiteComparison.h"
#include "tools/publish/SitePolicy.h"
#include "tools/publish/StagingFolder.h"
#include "tools/publish/WriteFailure.h"

namespace publish {

namespace stdfs = std::filesystem;

namespace {

// True when inner is outer itself or lies below it.
bool IsWithin(const stdfs::path& inner, const stdfs::path& outer) {
    const stdfs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

std::int64_t Now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Written to the side first, so that the rename that follows shows all of it or nothing.
void WriteStaged(const stdfs::path& staged, const std::string& text) {
    std::ofstream output(staged, std::ios::binary | std::ios::trunc);
    output.write(text.data(), static_cast<std::streamsize>(text.size()));
    output.close();
    if (!output) throw WriteFailure("cannot write " + staged.string());
}

std::optional<std::string> ReadSmallFile(const stdfs::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) return std::nullopt;
    std::ostringstream bytes;
    bytes << input.rdbuf();
    return bytes.str();
}

bool Exists(const stdfs::path& path) {
    std::error_code error;
    return stdfs::exists(stdfs::symlink_status(path, error));
}

}  // namespace

Publisher::Publisher(stdfs::path releaseFolder, stdfs::path siteFolder, PublishOptions options)
    : m_release(std::move(releaseFolder)), m_site(std::move(siteFolder)), m_options(std::move(options)) {}

Publication Publisher::Publish() {
    const std::int64_t now = Now();
    m_result = Publication{};
    m_result.dryRun = m_options.dryRun;
    m_result.site = m_site;
    const std::vector<ReleaseItem> release = CheckAndScan(now);
    const SiteComparison::Removals removals = CompareWithSite(release);
    DecideManifest(now, removals.listed);
    if (m_result.siteChanged && !m_options.dryRun) Write(release, removals.listed);
    return m_result;
}

// The options against the site, and the release: every problem found is refused at once, so all
// are fixed in one go.
std::vector<ReleaseItem> Publisher::CheckAndScan(std::int64_t now) {
    CheckFolders();
    m_current = SiteManifest::Read(m_site / kManifestName, m_result.warnings);
    const SiteRequest request{m_options.signingKey.has_value(), m_options.allowUnsigned, m_options.expires,
                              m_options.allowNoExpiry, m_options.newSite};
    std::vector<std::string> problems;
    m_result.expires = SitePolicy::Check(request, m_site, m_current, now, problems);
    std::vector<ReleaseItem> release = ScanRelease(problems);
    CheckChunkIndexNames(release, problems);
    if (!problems.empty()) throw Refusal(problems);
    return release;
}

SiteComparison::Removals Publisher::CompareWithSite(const std::vector<ReleaseItem>& release) {
    const SiteComparison comparison(m_site, m_current);
    m_result.items = comparison.Compare(release);
    SiteComparison::Removals removals = comparison.ListRemovals(release);
    m_result.removed = removals.now;
    for (const ManifestItem& listed : removals.listed)
        if (std::find(removals.now.begin(), removals.now.end(), listed) == removals.now.end())
            m_result.earlierRemovals.push_back(listed.name);
    FindRemovedFiles();
    return removals;
}

// A new manifest, with a new serial, only when something of the site changes.
void Publisher::DecideManifest(std::int64_t now, const std::vector<ManifestItem>& removals) {
    const bool itemsWritten = std::any_of(m_result.items.begin(), m_result.items.end(), [](const PublishedItem& item) {
        return item.state != PublishedItem::State::kept;
    });
    m_result.siteChanged =
        itemsWritten || !m_result.removed.empty() || !ManifestUnchanged(removals) || !SignatureUnchanged();
    m_result.previousSerial = m_current ? m_current->serial : std::nullopt;
    m_result.serial = m_result.siteChanged ? ManifestSerial::Next(m_site / kManifestName, now, m_result.warnings)
                                           : m_current->serial.value();
    if (m_options.signingKey) m_result.publicKey = KeyFile::PublicKeyText(*m_options.signingKey);
    m_result.signatureRemoved = !m_options.signingKey && m_result.siteChanged && Exists(m_site / kSignatureName);
}

// A big item's index takes the name "<item>.chunks" on the site: no release item may have it.
void Publisher::CheckChunkIndexNames(const std::vector<ReleaseItem>& release, std::vector<std::string>& problems) {
    for (const ReleaseItem& big : release) {
        std::error_code error;
        const std::uintmax_t size = stdfs::file_size(big.source, error);
        if (error || !ChunkIndexFile::Wanted(big.kind, size)) continue;
        const std::string indexName = ChunkIndexFile::NameFor(big.name);
        for (const ReleaseItem& other : release)
            if (text::EqualsNoCase(other.name, indexName))
                problems.push_back(other.name + ": the site keeps the chunk index of " + big.name +
                                   " under this name; rename one of them");
    }
}

void Publisher::CheckFolders() const {
    if (!stdfs::is_directory(m_release))
        throw Refusal({m_release.string() + ": the release folder does not exist or is not a folder"});
    if (stdfs::exists(m_site) && !stdfs::is_directory(m_site))
        throw Refusal({m_site.string() + ": the site folder is not a folder"});
    const stdfs::path release = stdfs::canonical(m_release);
    const stdfs::path site = stdfs::weakly_canonical(m_site);
    if (IsWithin(site, release) || IsWithin(release, site))
        throw Refusal({"the site folder and the release folder must not lie one inside the other"});
}

std::vector<ReleaseItem> Publisher::ScanRelease(std::vector<std::string>& problems) {
    ReleaseScanner scanner(m_release);
    std::vector<ReleaseItem> items;
    try {
        items = scanner.Scan();
    } catch (const Refusal& refusal) {
        problems.insert(problems.end(), refusal.Problems().begin(), refusal.Problems().end());
    }
    m_result.warnings.insert(m_result.warnings.end(), scanner.Warnings().begin(), scanner.Warnings().end());
    return items;
}

// A manifest edited by hand may name anything: only a name that the updater takes as a file below
// its folder (so a file below the site folder) is deleted, and never the manifest's own files.
void Publisher::FindRemovedFiles() {
    m_toDelete.clear();
    for (const ManifestItem& gone : m_result.removed) {
        const bool ownName = gone.name == kManifestName || gone.name == kSignatureName;
        if (const auto broken = NameRules::CheckItemName(gone.name); broken || ownName) {
            m_result.warnings.push_back(gone.name + ": listed as removed; no site file is deleted for it (" +
                                        (broken ? *broken : "the manifest's own file") + ")");
            continue;
        }
        const stdfs::path file = m_site / gone.name;
        std::error_code error;
        const stdfs::file_status status = stdfs::symlink_status(file, error);
        if (!stdfs::exists(status)) continue;
        // A folder on the way may be a link that leads out of the site.
        const stdfs::path folder = stdfs::weakly_canonical(file.parent_path(), error);
        if (stdfs::is_regular_file(status) && !error && IsWithin(folder, stdfs::weakly_canonical(m_site))) {
            m_toDelete.push_back(file);
            // Only the index this tool wrote beside it: a hand-edited manifest may name anything.
            const stdfs::path index = m_site / ChunkIndexFile::NameFor(gone.name);
            if (gone.chunks == ChunkIndexFile::NameFor(gone.name) &&
                stdfs::is_regular_file(stdfs::symlink_status(index, error)))
                m_toDelete.push_back(index);
        } else
            m_result.warnings.push_back(gone.name +
                                        ": listed as removed; what the site holds under its name is "
                                        "not a file below the site folder, and is left");
    }
}

// The manifest this publication would write, with the current serial, is the one the site has.
bool Publisher::ManifestUnchanged(const std::vector<ManifestItem>& removals) const {
    if (!m_current || !m_current->serial) return false;
    std::vector<ManifestItem> entries;
    for (const PublishedItem& item : m_result.items) entries.push_back(item.entry);
    return ManifestWriter::Compose(ManifestHeader{*m_current->serial, m_result.expires}, entries, removals) ==
           m_current->text;
}

// Signed with the same key (its signature verifies), or unsigned as asked.
bool Publisher::SignatureUnchanged() const {
    const stdfs::path file = m_site / kSignatureName;
    if (!m_options.signingKey) return !Exists(file);
    const std::optional<std::string> line = ReadSmallFile(file);
    if (!line || !m_current) return false;
    const auto decoded = crypto::Base64Decode(*line);
    crypto::Ed25519Signature signature{};
    if (!decoded || decoded->size() != signature.size()) return false;
    std::copy(decoded->begin(), decoded->end(), signature.begin());
    return crypto::Ed25519Verify(m_options.signingKey->PublicKey(), m_current->text, signature);
}

void Publisher::Write(const std::vector<ReleaseItem>& release, const std::vector<ManifestItem>& removals) {
    stdfs::create_directories(m_site);
    CheckNothingInTheWay();
    StagingFolder staging(m_site);
    std::vector<std::string> staged;
    for (std::size_t i = 0; i < release.size(); ++i) {
        if (m_result.items[i].state == PublishedItem::State::kept) continue;
        const std::vector<std::string> files = Stage(release[i], m_result.items[i], staging.Path());
        staged.insert(staged.end(), files.begin(), files.end());
    }
    PutInPlace(staged, staging.Path());
    WriteManifest(removals, staging.Path());
    DeleteRemovedFiles();
    DeleteUnnamedIndexes();
}

bool Publisher::IsReleaseItem(const std::string& name) const {
    return std::any_of(m_result.items.begin(), m_result.items.end(),
                       [&](const PublishedItem& item) { return text::EqualsNoCase(item.entry.name, name); });
}

// A changed item that no longer gets an index (it became smaller, or a package took its name)
// leaves the one it had: the new manifest names it no more.
void Publisher::DeleteUnnamedIndexes() {
    if (!m_current) return;
    for (const PublishedItem& item : m_result.items) {
        const ManifestItem* before = m_current->FindItem(item.entry.name);
        if (item.state != PublishedItem::State::changed || !item.entry.chunks.empty() || !before ||
            before->chunks != ChunkIndexFile::NameFor(before->name) || IsReleaseItem(before->chunks))
            continue;
        std::error_code error;
        const stdfs::path index = m_site / before->chunks;
        if (stdfs::is_regular_file(stdfs::symlink_status(index, error)) && !stdfs::remove(index, error) && error)
            m_result.warnings.push_back("cannot delete " + index.string() +
                                        ", which no item names: " + error.message());
    }
}

// Checked before anything is written, so a folder sitting where an item goes does not leave
// the site half updated.
void Publisher::CheckNothingInTheWay() const {
    auto checkTarget = [&](const std::string& name) {
        if (stdfs::is_directory(stdfs::symlink_status(m_site / name)))
            throw WriteFailure((m_site / name).string() + ": a folder is in the way of the site item");
    };
    for (const PublishedItem& item : m_result.items) {
        if (item.state == PublishedItem::State::kept) continue;
        checkTarget(item.entry.name);
        if (item.kind == ReleaseItem::Kind::plainFile) checkTarget(ChunkIndexFile::NameFor(item.entry.name));
    }
    checkTarget(kManifestName);
    checkTarget(kSignatureName);
}

// Writes every site file of an item into the staging folder and names them for PutInPlace: the
// item itself, and any file that a later kind of output puts beside it.
std::vector<std::string> Publisher::Stage(const ReleaseItem& item, PublishedItem& published,
                                          const stdfs::path& staging) const {
    const stdfs::path target = staging / item.name;
    if (item.kind == ReleaseItem::Kind::package)
        WritePackage(item, target);
    else
        stdfs::copy_file(item.source, target);
    published.entry = FileDigest::Describe(item.name, target);  // as it will be served
    published.described = true;
    if (!ChunkIndexFile::Wanted(item.kind, published.entry.size)) return {item.name};
    ChunkIndexFile::Write(target, staging / ChunkIndexFile::NameFor(item.name), published.entry);
    return {item.name, published.entry.chunks};
}

void Publisher::WritePackage(const ReleaseItem& item, const stdfs::path& target) const {
    PackageWriter package(target, m_options.entryTime);
    for (const PackageEntry& entry : item.entries) package.Add(entry);
    package.Finish();
}

void Publisher::PutInPlace(const std::vector<std::string>& names, const stdfs::path& staging) const {
    for (const std::string& name : names) stdfs::rename(staging / name, m_site / name);
}

// Both files are written in full to the side before either is renamed, and the signature goes
// into place first: an updater that reads the site in between sees a manifest that does not
// match its signature and refuses it (fails safe, tries again next time); a new manifest beside
// an old signature exists only between two renames that follow each other directly.
void Publisher::WriteManifest(const std::vector<ManifestItem>& removals, const stdfs::path& staging) {
    std::vector<ManifestItem> entries;
    for (const PublishedItem& item : m_result.items) entries.push_back(item.entry);
    const std::string text =
        ManifestWriter::Compose(ManifestHeader{m_result.serial, m_result.expires}, entries, removals);
    const stdfs::path staged = staging / kManifestName;
    WriteStaged(staged, text);
    if (m_options.signingKey) PutSignatureInPlace(text, staging);
    stdfs::rename(staged, m_site / kManifestName);
    if (!m_options.signingKey) RemoveStaleSignature();
}

// One line: base64 of the 64 signature bytes over the exact bytes of update.xml.
void Publisher::PutSignatureInPlace(const std::string& manifest, const stdfs::path& staging) const {
    const crypto::Ed25519Signature signature = m_options.signingKey->Sign(manifest);
    const stdfs::path staged = staging / kSignatureName;
    WriteStaged(staged, crypto::Base64Encode(signature.data(), signature.size()) + "\n");
    stdfs::rename(staged, m_site / kSignatureName);
}

// A signature left from an earlier signed publication belongs to another manifest.
void Publisher::RemoveStaleSignature() const {
    std::error_code error;
    if (!stdfs::remove(m_site / kSignatureName, error) && error)
        throw WriteFailure("cannot remove the old " + (m_site / kSignatureName).string() + ": " + error.message());
}

// After the manifest that no longer names them is in place: a player who read the one before may
// still be fetching them. The publication stands whatever happens here, so a file that cannot be
// deleted is reported, not failed on.
void Publisher::DeleteRemovedFiles() {
    for (const stdfs::path& file : m_toDelete) {
        std::error_code error;
        if (!stdfs::remove(file, error) && error)
            m_result.warnings.push_back("cannot delete " + file.string() +
                                        ", which left the release: " + error.message());
    }
}

}  // namespace publish
