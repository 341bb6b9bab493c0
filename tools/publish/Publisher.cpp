#include "tools/publish/Publisher.h"

#include <chrono>
#include <fstream>

#include "platform/crypto/Base64.h"
#include "tools/publish/ExpiryTime.h"

#include "tools/publish/FileDigest.h"
#include "tools/publish/KeyFile.h"
#include "tools/publish/ManifestSerial.h"
#include "tools/publish/PackageWriter.h"
#include "tools/publish/Refusal.h"
#include "tools/publish/ReleaseScanner.h"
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

}  // namespace

Publisher::Publisher(stdfs::path releaseFolder, stdfs::path siteFolder, PublishOptions options, std::ostream& report)
    : m_release(std::move(releaseFolder)),
      m_site(std::move(siteFolder)),
      m_options(std::move(options)),
      m_report(report) {}

void Publisher::Publish() {
    const std::int64_t now = Now();
    CheckFolders();
    CheckExpiry(now);
    const std::vector<ReleaseItem> releaseItems = ScanRelease();
    const ManifestHeader header{ManifestSerial::Next(m_site / kManifestName, now, m_report), m_options.expires};
    stdfs::create_directories(m_site);
    CheckNothingInTheWay(releaseItems);

    StagingFolder staging(m_site);
    std::vector<ManifestItem> manifestItems;
    for (const ReleaseItem& item : releaseItems) manifestItems.push_back(Stage(item, staging.Path()));
    PutInPlace(manifestItems, staging.Path());
    WriteManifest(header, manifestItems, staging.Path());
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

// An expired manifest is refused by every updater that checks it, so publishing one would stop
// all updates at once.
void Publisher::CheckExpiry(std::int64_t now) const {
    if (m_options.expires.empty()) return;
    const std::optional<std::int64_t> expires = ExpiryTime::Parse(m_options.expires);
    if (!expires)
        throw Refusal({"--expires " + m_options.expires + ": not a UTC time of the form YYYY-MM-DDThh:mm:ssZ"});
    if (*expires <= now)
        throw Refusal({"--expires " + m_options.expires + ": the time has passed; updaters would refuse the manifest"});
}

std::vector<ReleaseItem> Publisher::ScanRelease() {
    ReleaseScanner scanner(m_release);
    std::vector<ReleaseItem> items = scanner.Scan();
    for (const std::string& warning : scanner.Warnings()) m_report << "warning: " << warning << '\n';
    return items;
}

// Checked before anything is written, so a folder sitting where an item goes does not leave
// the site half updated.
void Publisher::CheckNothingInTheWay(const std::vector<ReleaseItem>& items) const {
    auto checkTarget = [&](const std::string& name) {
        if (stdfs::is_directory(stdfs::symlink_status(m_site / name)))
            throw WriteFailure((m_site / name).string() + ": a folder is in the way of the site item");
    };
    for (const ReleaseItem& item : items) checkTarget(item.name);
    checkTarget(kManifestName);
    checkTarget(kSignatureName);
}

ManifestItem Publisher::Stage(const ReleaseItem& item, const stdfs::path& staging) const {
    const stdfs::path target = staging / item.name;
    if (item.kind == ReleaseItem::Kind::package)
        WritePackage(item, target);
    else
        stdfs::copy_file(item.source, target);
    ManifestItem described = Describe(item.name, target);
    m_report << described.name << "  " << described.size << "  " << described.key << "  " << described.sha256 << '\n';
    return described;
}

void Publisher::WritePackage(const ReleaseItem& item, const stdfs::path& target) {
    PackageWriter package(target);
    for (const PackageEntry& entry : item.entries) package.Add(entry);
    package.Finish();
}

// Size and key come from the file exactly as it will be served.
ManifestItem Publisher::Describe(const std::string& name, const stdfs::path& staged) {
    const std::uintmax_t size = stdfs::file_size(staged);
    if (size >= ReleaseScanner::kSizeLimit)
        throw Refusal({name + ": the site file has 4 GiB or more; the manifest's size is a 32-bit number"});
    const FileDigests digests = FileDigest::Of(staged);
    return ManifestItem{name, static_cast<std::uint32_t>(size), digests.md5, digests.sha256};
}

void Publisher::PutInPlace(const std::vector<ManifestItem>& items, const stdfs::path& staging) const {
    for (const ManifestItem& item : items) stdfs::rename(staging / item.name, m_site / item.name);
}

// Both files are written in full to the side before either is renamed, and the signature goes
// into place first: an updater that reads the site in between sees a manifest that does not
// match its signature and refuses it (fails safe, tries again next time); a new manifest beside
// an old signature exists only between two renames that follow each other directly.
void Publisher::WriteManifest(const ManifestHeader& header, const std::vector<ManifestItem>& items,
                              const stdfs::path& staging) const {
    const std::string text = ManifestWriter::Compose(header, items);
    const stdfs::path staged = staging / kManifestName;
    WriteStaged(staged, text);
    if (m_options.signingKey) PutSignatureInPlace(text, staging);
    stdfs::rename(staged, m_site / kManifestName);
    m_report << "wrote " << (m_site / kManifestName).string() << " with " << items.size() << " item"
             << (items.size() == 1 ? "" : "s") << ", serial " << header.serial;
    if (!header.expires.empty()) m_report << ", expires " << header.expires;
    m_report << '\n';
    if (!m_options.signingKey) RemoveStaleSignature();
}

// One line: base64 of the 64 signature bytes over the exact bytes of update.xml.
void Publisher::PutSignatureInPlace(const std::string& manifest, const stdfs::path& staging) const {
    const crypto::Ed25519Signature signature = m_options.signingKey->Sign(manifest);
    const stdfs::path staged = staging / kSignatureName;
    WriteStaged(staged, crypto::Base64Encode(signature.data(), signature.size()) + "\n");
    stdfs::rename(staged, m_site / kSignatureName);
    m_report << "wrote " << (m_site / kSignatureName).string() << " (public key "
             << KeyFile::PublicKeyText(*m_options.signingKey) << ")\n";
}

// A signature left from an earlier signed publication belongs to another manifest.
void Publisher::RemoveStaleSignature() const {
    std::error_code error;
    if (stdfs::remove(m_site / kSignatureName, error))
        m_report << "removed " << (m_site / kSignatureName).string() << ": this manifest is not signed\n";
    else if (error)
        throw WriteFailure("cannot remove the old " + (m_site / kSignatureName).string() + ": " + error.message());
}

}  // namespace publish
