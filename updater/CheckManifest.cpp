// The manifest check: which items of the site's current release are out of date here.
#include <algorithm>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/fs/Path.h"
#include "platform/fs/Profile.h"
#include "platform/net/HttpGet.h"
#include "platform/text/Text.h"
#include "platform/xml/Document.h"
#include "platform/xml/ElementScanner.h"
#include "updater/CUpdateDlg.h"
#include "updater/InstalledFiles.h"
#include "updater/ItemName.h"
#include "updater/ManifestTrust.h"

// The manifest's root element as the freshness check needs it.
struct ManifestRoot {
    std::string name;
    std::optional<std::string> serial;
    std::optional<std::string> expires;
};

namespace {

constexpr const char* kItemPath = "/manifest/velmora/item";
const std::vector<std::string> kItemSteps = {"manifest", "velmora", "item"};
constexpr const char* kSignatureSuffix = ".sig";
// The highest manifest serial accepted, kept beside the version record.
constexpr const char* kTrustFile = "trust.ini";
// <item name="" size="" key=""/>: no item element is shorter.
constexpr std::size_t kShortestItemText = 30;
constexpr std::size_t kMostItemsReserved = 65536;
// The version record's value is read into 33 characters: at most 32 take part.
constexpr std::size_t kRecordedKeyLength = 32;

struct ManifestItem {
    std::string name;  // code page 936
    std::uint32_t size = 0;
    std::string key;
    std::string sha256;  // empty when the manifest gives none
    ItemPlace place;
};

// Raised inside the check for anything that makes the whole check fail.
struct ManifestError {};

bool IsSha256Text(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Reads an item element of either reading below: both answer attributes as a Document does.
template <class Element>
ManifestItem ReadItem(const Element& element, std::string_view ownProgramName) {
    auto name = element.GetAttributeUtf8("name");
    auto size = name ? element.GetAttributeUtf8("size") : std::nullopt;
    auto key = size ? element.GetAttributeUtf8("key") : std::nullopt;
    if (!key) throw ManifestError{};
    auto parsedSize = ItemName::ParseSize(*size);
    if (!parsedSize) throw ManifestError{};
    ManifestItem item{text::FromUtf8(*name), *parsedSize, text::FromUtf8(*key), {}, {}};
    if (auto sha256 = element.GetAttributeUtf8("sha256")) {
        if (!IsSha256Text(*sha256)) throw ManifestError{};
        item.sha256 = *sha256;
        std::transform(item.sha256.begin(), item.sha256.end(), item.sha256.begin(),
                       [](char c) { return c >= 'A' && c <= 'F' ? char(c - 'A' + 'a') : c; });
    }
    // A name that leaves the program folder, or that the queue record cannot hold
    // whole (a cut name would fetch and install the wrong file), fails the check.
    if (ItemName::IsUnsafe(item.name) || !ItemName::FitsQueueRecord(item.name)) throw ManifestError{};
    item.place = ItemPlace::Of(item.name, ownProgramName);
    return item;
}

// What the check takes from the manifest: the root's name and freshness, and the items up to the
// first malformed one (those before it are still decided and queued).
struct Manifest {
    ManifestRoot root;
    std::vector<ManifestItem> items;
    bool malformed = false;
};

template <class Element>
ManifestRoot RootOf(const Element& root) {
    return ManifestRoot{root.NameUtf8(), root.GetAttributeUtf8("serial"), root.GetAttributeUtf8("expires")};
}

template <class Element>
void AddItem(Manifest& manifest, const Element& element, std::string_view ownProgramName) {
    if (manifest.malformed) return;
    try {
        manifest.items.push_back(ReadItem(element, ownProgramName));
    } catch (const ManifestError&) {
        manifest.malformed = true;
    }
}

// The items are taken while the parser passes them: a release of thousands of files is never
// held as a document.
class ManifestCollector final : public xml::ElementScanner::Visitor {
public:
    ManifestCollector(Manifest& manifest, std::string_view ownProgramName)
        : m_manifest(manifest), m_ownProgramName(ownProgramName) {}

    void OnRoot(const xml::ElementScanner::Element& root) override { m_manifest.root = RootOf(root); }
    void OnElement(const xml::ElementScanner::Element& item) override { AddItem(m_manifest, item, m_ownProgramName); }

private:
    Manifest& m_manifest;
    std::string_view m_ownProgramName;
};

// A manifest with a document type is read whole: its DTD may declare entities and default values.
std::optional<Manifest> ReadManifestDocument(const std::string& body, std::string_view ownProgramName) {
    const auto document = xml::Document::Parse(body);
    if (!document) return std::nullopt;
    Manifest manifest;
    manifest.root = RootOf(document->Root());
    for (const xml::Node& node : document->SelectNodes(kItemPath)) {
        AddItem(manifest, node, ownProgramName);
    }
    return manifest;
}

// nullopt when the body is not well-formed XML.
std::optional<Manifest> ReadManifest(const std::string& body, std::string_view ownProgramName) {
    Manifest manifest;
    // Room for every item the text can hold, so thousands of items are never moved as the list
    // grows; memory that no item fills is never touched.
    manifest.items.reserve(std::min(body.size() / kShortestItemText + 1, kMostItemsReserved));
    ManifestCollector collector(manifest, ownProgramName);
    switch (xml::ElementScanner::Scan(body, kItemSteps, collector)) {
    case xml::ElementScanner::Outcome::kRead:
        return manifest;
    case xml::ElementScanner::Outcome::kHasDocumentType:
        return ReadManifestDocument(body, ownProgramName);
    case xml::ElementScanner::Outcome::kNotWellFormed:
        break;
    }
    return std::nullopt;
}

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

int CUpdateDlg::CheckManifest(const std::string& url) {
    try {
        const net::HttpResponse response = FetchManifestPart(url);
        if (response.status != 200) {
            m_log.Printf("manifest refused: status %ld", response.status);
            return -1;
        }
        const ManifestTrust trust(m_context.GetProfileString("Security", "PublicKey", ""), m_strAppDir + kTrustFile);
        if (trust.IsRequired() && !IsSignedByTrustedKey(trust, url, response.body)) return -1;
        const std::optional<Manifest> manifest = ReadManifest(response.body, OwnProgramName());
        if (!manifest) {
            m_log.Write("manifest refused: not well-formed XML");
            return -1;
        }
        if (trust.IsRequired() && !IsFresh(trust, manifest->root)) return -1;

        const bool malformed = manifest->malformed;
        const std::vector<ManifestItem>& items = manifest->items;
        std::vector<std::size_t> fileOf(items.size());
        const std::unique_ptr<InstalledFiles> files = LookAtPlainFiles(items, m_strAppDir, m_pDigests, fileOf);

        const std::string versionFile = m_strAppDir + "verinfo.ini";
        std::size_t currentItems = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const ManifestItem& item = items[i];
            bool stale;
            if (item.place.kind == ItemKind::kPackage) {
                std::string recorded =
                    fs::ReadIniString("Version", item.place.versionLookupKey, "", versionFile);
                recorded.resize(std::min(recorded.size(), kRecordedKeyLength));
                stale = !text::EqualsNoCase(recorded, item.key);
            } else {
                stale = !files->Exists(fileOf[i]) || files->DigestOf(fileOf[i]) != item.key;
            }
            // Current items are counted, not listed: a release of thousands would write the log
            // full at every lobby start.
            if (stale)
                m_log.Printf("item %s: out of date, queued", item.name.c_str());
            else
                ++currentItems;
            if (stale) {
                m_nTotalSize += item.size;  // unsigned 32-bit: wraps like the bar's counter
                if (QueueItem(item.name.c_str(), item.name.c_str(), item.key, item.place)) {
                    thread::MutexLock lock(m_csQueue);
                    m_items.back()->strSha256 = item.sha256;
                }
            }
        }
        if (malformed) throw ManifestError{};
        if (m_pDigests) m_pDigests->Save(true);
        m_log.Printf("%zu items current", currentItems);
        thread::MutexLock lock(m_csQueue);
        return int(m_items.size());
    } catch (const ManifestError&) {
        m_log.Write("manifest refused: an item is malformed or its name is unsafe");
        return -1;
    } catch (const std::exception& e) {
        m_log.Printf("manifest check failed: %s", e.what());
        return -1;
    }
}

net::HttpResponse CUpdateDlg::FetchManifestPart(const std::string& url) {
    net::HttpResponse response = net::HttpGet(url, m_context.manifestTimeouts, m_strAgent, m_strExtraCaFile);
    m_log.Printf("GET %s: status %ld, %zu bytes", url.c_str(), response.status, response.body.size());
    return response;
}

// The signature is checked on the very bytes received, before any parser sees them.
bool CUpdateDlg::IsSignedByTrustedKey(const ManifestTrust& trust, const std::string& url, const std::string& body) {
    const net::HttpResponse signature = FetchManifestPart(url + kSignatureSuffix);
    if (signature.status != 200) {
        m_log.Printf("manifest refused: no signature (status %ld)", signature.status);
        return false;
    }
    if (const auto refusal = trust.CheckSignature(body, signature.body)) {
        m_log.Printf("manifest refused: %s", refusal->c_str());
        return false;
    }
    m_log.Write("manifest signature verified");
    return true;
}

bool CUpdateDlg::IsFresh(const ManifestTrust& trust, const ManifestRoot& root) {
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
