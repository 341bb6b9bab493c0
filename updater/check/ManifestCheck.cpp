/*
 * Turns the manifest found at one or more addresses into lists of stale items and removals. Run
 * asks Obtain for each address in turn; that fetches the manifest, checks its signature and
 * freshness when keys are configured, and gives back either a parsed manifest or a refusal. Take
 * then decides on the first one accepted, items before removals. Both steps share the digest cache
 * in m_digests, which is made when one of them first needs it.
 */
#include "updater/check/ManifestCheck.h"

#include <ctime>
#include <exception>
#include <optional>
#include <string>

#include "platform/net/NetworkException.h"
#include "updater/check/InstalledFiles.h"
#include "updater/check/RemovalCheck.h"
#include "updater/records/DigestCache.h"
#include "updater/records/VersionRecord.h"
#include "updater/shared/RunLog.h"
#include "updater/trust/ManifestTrust.h"

namespace {

// Appended to the manifest's own address, so each site serves its own signature: release.xml is
// checked against release.xml.sig from the same place.
constexpr const char* kSignatureSuffix = ".sig";
// The highest manifest serial accepted, kept beside the version record.
constexpr const char* kTrustFile = "trust.ini";
constexpr const char* kMalformedItem = "an item is malformed or its name is unsafe";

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
        // For the kinds package, file, package, file this gives fileOf = {0, 0, 0, 1}. A package's
        // entry keeps the 0 that is also the first file's index, so the kind must be tested before
        // fileOf is used.
        fileOf[i] = names.size();
        // Only the address of the string is stored, so the items must not move or change until the
        // returned object is gone.
        names.push_back(&items[i].place.localPath);
    }
    // With packages only there is nothing to read: no cache is made, and Decide never follows the
    // null pointer because it reaches for a file only at an item that is not a package.
    if (names.empty()) return nullptr;
    if (!cache) cache = std::make_unique<DigestCache>(appDir);
    auto files = std::make_unique<InstalledFiles>(appDir, *cache);
    files->Look(names);
    // A file that could not be read raises its error later, from DigestOf at that item's turn, so
    // the items before it still get decided.
    files->Finish();
    return files;
}

}  // namespace

// Both are held by reference and must outlive this object.
ManifestCheck::ManifestCheck(const RunSettings& settings, RunLog& log) : m_settings(settings), m_log(log) {}

// Defined here because the header only declares DigestCache, and the unique_ptr needs the whole
// type to destroy it.
ManifestCheck::~ManifestCheck() = default;

// A single address is also the last one, so a malformed manifest from it is decided on up to the
// bad item, not passed over.
ManifestCheck::Result ManifestCheck::Run(const std::string& url) { return Run(std::vector<std::string>{url}); }

ManifestCheck::Result ManifestCheck::Run(const std::vector<std::string>& urls) {
    Result result;
    // Failure is the starting answer. An empty list of addresses, a refusal and an exception all
    // leave it set; only the end of Take clears it.
    result.failed = true;
    try {
        const ManifestTrust trust(m_settings.publicKeys, m_settings.appDir + kTrustFile);
        bool trustSettingsLogged = false;
        for (std::size_t i = 0; i < urls.size(); ++i) {
            const bool last = i + 1 == urls.size();
            Offer offer = Obtain(urls[i], trust, trustSettingsLogged);
            // A mirror's broken release must not hide a sound one further on; the last site's is
            // decided on and refused as a single site's always was.
            if (offer.manifest && offer.manifest->malformed && !last) offer = Offer::Refused(kMalformedItem);
            // Only Take remembers a serial, so a malformed manifest turned into a refusal above
            // leaves none behind to count against the next site's.
            if (offer.manifest) {
                result.source = i;
                Take(trust, offer, result);
                return result;
            }
            if (last) {
                LogRefusal(offer);
                if (urls.size() > 1) m_log.Write("no update site gave an acceptable manifest");
                return result;
            }
            m_log.Printf("manifest at %s passed over: %s; trying %s", urls[i].c_str(), PassOverReason(offer).c_str(),
                         urls[i + 1].c_str());
        }
    } catch (const std::exception& e) {
        // Local trouble ends here, such as an installed file that cannot be read; network errors
        // were already made into refusals by Obtain. The stale items gathered so far stay in
        // result.
        m_log.Printf("manifest check failed: %s", e.what());
        result.failed = true;
    }
    return result;
}

// A malformed manifest still counts as obtained, and Run decides whether to settle for it.
// Exceptions other than the network's pass through and end the whole check.
ManifestCheck::Offer ManifestCheck::Obtain(const std::string& url, const ManifestTrust& trust,
                                           bool& trustSettingsLogged) {
    try {
        const net::HttpResponse response = FetchManifestPart(url);
        if (response.status != 200) return Offer::Refused("status " + std::to_string(response.status));
        // Written at the first address that answers 200; the flag, held by Run, keeps later
        // addresses from repeating the lines.
        if (!trustSettingsLogged) LogTrustSettings(trust);
        trustSettingsLogged = true;
        if (trust.IsRequired()) {
            if (auto refusal = SignatureRefusal(trust, url, response.body)) return Offer::Refused(std::move(*refusal));
        }
        Offer offer;
        offer.manifest = ManifestReader::Read(response.body, m_settings.OwnProgramName());
        if (!offer.manifest) return Offer::Refused("not well-formed XML");
        // The serial and expiry are attributes of the root element, so they can be judged only
        // after parsing.
        if (trust.IsRequired()) {
            if (auto refusal = FreshnessRefusal(trust, offer.manifest->root, offer.serial))
                return Offer::Refused(std::move(*refusal));
        }
        return offer;
    } catch (const net::NetworkException& e) {
        // This covers the signature's request too: a site that sends the manifest but gives no
        // answer for the signature counts as unreachable.
        Offer offer = Offer::Refused(e.what());
        offer.unreachable = true;
        return offer;
    }
}

// The offer must hold a manifest, since the optional is read without a test.
void ManifestCheck::Take(const ManifestTrust& trust, const Offer& offer, Result& result) {
    const Manifest& manifest = *offer.manifest;
    if (trust.IsRequired()) {
        m_log.Printf("manifest serial %llu accepted", static_cast<unsigned long long>(offer.serial));
        // Done before the items are decided, so a failure further on does not undo it. Failing to
        // write the serial is logged and the check goes on.
        if (!trust.Remember(offer.serial)) m_log.Write("the accepted serial could not be written down");
    }
    Decide(manifest, result);
    // The item list stops at the bad item, so removals must not be decided from it: one could hit
    // a place that a later item still installs.
    if (manifest.malformed) {
        m_log.Printf("manifest refused: %s", kMalformedItem);
        return;
    }
    DecideRemovals(manifest, result);
    // Comes after the removals so that digests they added are saved as well. The pointer is null
    // when the release has neither plain items nor removals.
    if (m_digests) m_digests->Save(true);
    result.failed = false;
}

void ManifestCheck::LogRefusal(const Offer& offer) {
    if (offer.unreachable)
        m_log.Printf("manifest check failed: %s", offer.refusal.c_str());
    else
        m_log.Printf("manifest refused: %s", offer.refusal.c_str());
}

std::string ManifestCheck::PassOverReason(const Offer& offer) {
    return offer.unreachable ? "the site could not be reached (" + offer.refusal + ")" : offer.refusal;
}

void ManifestCheck::LogTrustSettings(const ManifestTrust& trust) {
    for (const std::string& key : m_settings.unknownSecurityKeys)
        m_log.Printf("[Security] %s is not a setting this updater knows; it is ignored", key.c_str());
    if (!trust.IsRequired()) m_log.Write("signatures are not checked: no PublicKey");
}

void ManifestCheck::DecideRemovals(const Manifest& manifest, Result& result) {
    // Logged before the early return, so a manifest whose removals were all unreadable still says
    // why.
    for (const std::string& ignored : manifest.ignoredRemovals) m_log.Write(ignored);
    if (manifest.removals.empty()) return;
    // Null here when the release has packages only; otherwise the cache already used for the plain
    // items serves again.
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
            // A package is judged by its entry in the version record, without reading a digest.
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
    // Left out for a malformed manifest, where the count would cover only the items before the bad
    // one.
    if (!manifest.malformed) m_log.Printf("%zu items current", currentItems);
}

net::HttpResponse ManifestCheck::FetchManifestPart(const std::string& url) {
    // A network error leaves by exception before the log line. Any answer is returned whatever its
    // status, so callers must test for 200.
    net::HttpResponse response = net::HttpGet(url, m_settings.manifestTimeouts, m_settings.agent, m_settings.extraCaFile);
    m_log.Printf("GET %s: status %ld, %zu bytes", url.c_str(), response.status, response.body.size());
    return response;
}

// The signature is checked on the very bytes received, before any parser sees them.
std::optional<std::string> ManifestCheck::SignatureRefusal(const ManifestTrust& trust, const std::string& url,
                                                           const std::string& body) {
    const net::HttpResponse signature = FetchManifestPart(url + kSignatureSuffix);
    // A 404 for the signature gives "no signature (status 404)", and the manifest is refused
    // without being parsed.
    if (signature.status != 200) return "no signature (status " + std::to_string(signature.status) + ")";
    std::string signer;
    if (auto refusal = trust.CheckSignature(body, signature.body, &signer)) return refusal;
    m_log.Printf("manifest signature verified with public key %s", signer.c_str());
    return std::nullopt;
}

std::optional<std::string> ManifestCheck::FreshnessRefusal(const ManifestTrust& trust, const ManifestRoot& root,
                                                           std::uint64_t& serial) {
    // A signature shows only who signed the bytes; the root's name keeps another XML document
    // signed with the same key from being taken for a manifest.
    if (root.name != "manifest") return "its root element is not manifest";
    const auto freshness = trust.CheckFreshness(root.serial, root.expires, std::time(nullptr));
    if (freshness.refusal) return freshness.refusal;
    // Written only on success, so a refused manifest never hands its serial to the caller.
    serial = freshness.serial;
    return std::nullopt;
}
