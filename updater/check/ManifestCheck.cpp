#include "updater/check/ManifestCheck.h"

#include <ctime>
#include <exception>
#include <optional>

#include "updater/check/InstalledFiles.h"
#include "updater/check/RemovalCheck.h"
#include "updater/records/DigestCache.h"
#include "updater/records/VersionRecord.h"
#include "updater/shared/RunLog.h"
#include "updater/trust/ManifestTrust.h"

namespace {

constexpr const char* kSignatureSuffix = ".sig";
// The highest manifest serial accepted, kept beside the version record.
constexpr const char* kTrustFile = "trust.ini";

// Every plain file is looked at before any item is decided, so the ones the digest cache cannot
// vouch for are read on the workers while the others are looked at. fileOf[i]: item i's file.
// The cache is made when there is a plain item.
std::unique_ptr<InstalledFiles> LookAtPlainFiles(const std::vector<ManifestItem>& items, const std::string& appDir,
                                                 std::unique_ptr<DigestCache>& cache,
                                                 std::vector<std::size_t>& fileOf) {
    std::vector<const std::string*> names;
    names.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].place.kind == ItemKind::kPackage) continue;
        fileOf[i] = names.size();
        names.push_back(&items[i].place.localPath);
    }
    if (names.empty()) return nullptr;
    if (!cache) cache = std::make_unique<DigestCache>(appDir);
    auto files = std::make_unique<InstalledFiles>(appDir, *cache);
    files->Look(names);
    files->Finish();
    return files;
}

}  // namespace

ManifestCheck::ManifestCheck(const RunSettings& settings, RunLog& log) : m_settings(settings), m_log(log) {}

ManifestCheck::~ManifestCheck() = default;

ManifestCheck::Result ManifestCheck::Run(const std::string& url) {
    Result result;
    try {
        const net::HttpResponse response = FetchManifestPart(url);
        if (response.status != 200) {
            m_log.Printf("manifest refused: status %ld", response.status);
            result.failed = true;
            return result;
        }
        const ManifestTrust trust(m_settings.publicKeys, m_settings.appDir + kTrustFile);
        LogTrustSettings(trust);
        const bool trusted = !trust.IsRequired() || IsSignedByTrustedKey(trust, url, response.body);
        const std::optional<Manifest> manifest =
            trusted ? ManifestReader::Read(response.body, m_settings.OwnProgramName()) : std::nullopt;
        if (trusted && !manifest) m_log.Write("manifest refused: not well-formed XML");
        if (!manifest || (trust.IsRequired() && !IsFresh(trust, manifest->root))) {
            result.failed = true;
            return result;
        }
        Decide(*manifest, result);
        if (manifest->malformed) {
            m_log.Write("manifest refused: an item is malformed or its name is unsafe");
            result.failed = true;
            return result;
        }
        DecideRemovals(*manifest, result);
        if (m_digests) m_digests->Save(true);
    } catch (const std::exception& e) {
        m_log.Printf("manifest check failed: %s", e.what());
        result.failed = true;
    }
    return result;
}

void ManifestCheck::LogTrustSettings(const ManifestTrust& trust) {
    for (const std::string& key : m_settings.unknownSecurityKeys)
        m_log.Printf("[Security] %s is not a setting this updater knows; it is ignored", key.c_str());
    if (!trust.IsRequired()) m_log.Write("signatures are not checked: no PublicKey");
}

void ManifestCheck::DecideRemovals(const Manifest& manifest, Result& result) {
    for (const std::string& ignored : manifest.ignoredRemovals) m_log.Write(ignored);
    if (manifest.removals.empty()) return;
    if (!m_digests) m_digests = std::make_unique<DigestCache>(m_settings.appDir);
    result.removals = RemovalCheck(m_settings, m_log).Decide(manifest, *m_digests);
}

void ManifestCheck::Decide(const Manifest& manifest, Result& result) {
    const std::vector<ManifestItem>& items = manifest.items;
    std::vector<std::size_t> fileOf(items.size());
    const std::unique_ptr<InstalledFiles> files = LookAtPlainFiles(items, m_settings.appDir, m_digests, fileOf);

    const VersionRecord versions(m_settings.appDir);
    std::size_t currentItems = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ManifestItem& item = items[i];
        bool stale;
        if (item.place.kind == ItemKind::kPackage) {
            stale = !versions.Names(item.place, item.key);
        } else {
            // Throws when an existing file cannot be read: the items decided so far stay decided.
            stale = !files->Exists(fileOf[i]) || files->DigestOf(fileOf[i]) != item.key;
        }
        // Current items are counted, not listed: a release of thousands would write the log
        // full at every lobby start.
        if (stale) {
            m_log.Printf("item %s: out of date, queued", item.name.c_str());
            result.stale.push_back(item);
        } else {
            ++currentItems;
        }
    }
    if (!manifest.malformed) m_log.Printf("%zu items current", currentItems);
}

net::HttpResponse ManifestCheck::FetchManifestPart(const std::string& url) {
    net::HttpResponse response = net::HttpGet(url, m_settings.manifestTimeouts, m_settings.agent, m_settings.extraCaFile);
    m_log.Printf("GET %s: status %ld, %zu bytes", url.c_str(), response.status, response.body.size());
    return response;
}

// The signature is checked on the very bytes received, before any parser sees them.
bool ManifestCheck::IsSignedByTrustedKey(const ManifestTrust& trust, const std::string& url, const std::string& body) {
    const net::HttpResponse signature = FetchManifestPart(url + kSignatureSuffix);
    if (signature.status != 200) {
        m_log.Printf("manifest refused: no signature (status %ld)", signature.status);
        return false;
    }
    std::string signer;
    if (const auto refusal = trust.CheckSignature(body, signature.body, &signer)) {
        m_log.Printf("manifest refused: %s", refusal->c_str());
        return false;
    }
    m_log.Printf("manifest signature verified with public key %s", signer.c_str());
    return true;
}

bool ManifestCheck::IsFresh(const ManifestTrust& trust, const ManifestRoot& root) {
    if (root.name != "manifest") {
        m_log.Write("manifest refused: its root element is not manifest");
        return false;
    }
    const auto freshness = trust.CheckFreshness(root.serial, root.expires, std::time(nullptr));
    if (freshness.refusal) {
        m_log.Printf("manifest refused: %s", freshness.refusal->c_str());
        return false;
    }
    m_log.Printf("manifest serial %llu accepted", static_cast<unsigned long long>(freshness.serial));
    if (!trust.Remember(freshness.serial)) m_log.Write("the accepted serial could not be written down");
    return true;
}
