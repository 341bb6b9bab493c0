#include "updater/check/ManifestReader.h"

#include <algorithm>
#include <vector>

#include "platform/text/Text.h"
#include "platform/xml/Document.h"
#include "platform/xml/ElementScanner.h"
#include "updater/item/ItemName.h"

namespace {

constexpr const char* kItemPath = "/manifest/velmora/item";
constexpr const char* kRemovalPath = "/manifest/velmora/removed";
// The items and the removals beside them, read in one pass.
const std::vector<std::string> kEntrySteps = {"manifest", "velmora", "*"};
// <item name="" size="" key=""/>: no item element is shorter.
constexpr std::size_t kShortestItemText = 30;
constexpr std::size_t kMostItemsReserved = 65536;

// Raised inside the check for anything that makes the whole check fail.
struct ManifestError {};

bool IsSha256Text(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

std::string LowerCase(std::string hex) {
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](char c) { return c >= 'A' && c <= 'F' ? char(c - 'A' + 'a') : c; });
    return hex;
}

// A chunk index is an offer, never a requirement: one whose attributes do not read is passed by.
template <class Element>
ChunkIndexRef ReadChunkIndex(const Element& element, std::uint32_t itemSize) {
    const auto name = element.GetAttributeUtf8("chunks");
    const auto sha256 = name ? element.GetAttributeUtf8("chunkssha256") : std::nullopt;
    if (!sha256 || !IsSha256Text(*sha256)) return {};
    std::string localName = text::FromUtf8(*name);
    if (localName.empty() || ItemName::IsUnsafe(localName) || ItemName::LostInConversion(localName)) return {};
    return ChunkIndexRef{std::move(localName), LowerCase(*sha256), itemSize};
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
    ManifestItem item{text::FromUtf8(*name), *parsedSize, text::FromUtf8(*key), {}, {}, {}};
    if (auto sha256 = element.GetAttributeUtf8("sha256")) {
        if (!IsSha256Text(*sha256)) throw ManifestError{};
        item.sha256 = LowerCase(*sha256);
    }
    // A name that leaves the program folder, or that the queue record cannot hold
    // whole (a cut name would fetch and install the wrong file), fails the check.
    if (ItemName::IsUnsafe(item.name) || !ItemName::FitsQueueRecord(item.name)) throw ManifestError{};
    item.place = ItemPlace::Of(item.name, ownProgramName);
    item.chunkIndex = ReadChunkIndex(element, item.size);
    return item;
}

bool IsMd5Text(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// Why a <removed> element cannot be acted on; nullopt when it reads whole. Its name must be one
// an item could have had: the same rules keep every path formed from it inside the folder.
template <class Element>
std::optional<std::string> ReadRemoval(const Element& element, std::string_view ownProgramName,
                                       RemovedItem& removal) {
    const auto name = element.GetAttributeUtf8("name");
    const auto size = element.GetAttributeUtf8("size");
    const auto key = element.GetAttributeUtf8("key");
    if (name) removal.name = text::FromUtf8(*name);
    if (!name || !size || !key) return std::string("it lacks a name, size or key");
    const auto parsedSize = ItemName::ParseSize(*size);
    if (!parsedSize) return std::string("its size is not a number");
    if (!IsMd5Text(*key)) return std::string("its key is not an MD5 digest");
    removal.size = *parsedSize;
    removal.key = text::FromUtf8(*key);
    if (const auto sha256 = element.GetAttributeUtf8("sha256")) {
        if (!IsSha256Text(*sha256)) return std::string("its sha256 is not a SHA-256 digest");
        removal.sha256 = LowerCase(*sha256);
    }
    if (ItemName::IsUnsafe(removal.name) || !ItemName::FitsQueueRecord(removal.name) ||
        ItemName::LostInConversion(removal.name))
        return std::string("its name is unsafe, too long, or not code page 936");
    removal.place = ItemPlace::Of(removal.name, ownProgramName);
    return std::nullopt;
}

template <class Element>
void AddRemoval(Manifest& manifest, const Element& element, std::string_view ownProgramName) {
    RemovedItem removal;
    if (const auto problem = ReadRemoval(element, ownProgramName, removal))
        manifest.ignoredRemovals.push_back("removal \"" + removal.name + "\" passed by: " + *problem);
    else
        manifest.removals.push_back(std::move(removal));
}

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
    void OnElement(const xml::ElementScanner::Element& entry) override {
        const std::string name = entry.NameUtf8();
        if (name == "item")
            AddItem(m_manifest, entry, m_ownProgramName);
        else if (name == "removed")
            AddRemoval(m_manifest, entry, m_ownProgramName);
    }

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
    for (const xml::Node& node : document->SelectNodes(kRemovalPath)) {
        AddRemoval(manifest, node, ownProgramName);
    }
    return manifest;
}

}  // namespace

std::optional<Manifest> ManifestReader::Read(const std::string& body, std::string_view ownProgramName) {
    Manifest manifest;
    // Room for every item the text can hold, so thousands of items are never moved as the list
    // grows; memory that no item fills is never touched.
    manifest.items.reserve(std::min(body.size() / kShortestItemText + 1, kMostItemsReserved));
    ManifestCollector collector(manifest, ownProgramName);
    switch (xml::ElementScanner::Scan(body, kEntrySteps, collector)) {
    case xml::ElementScanner::Outcome::kRead:
        return manifest;
    case xml::ElementScanner::Outcome::kHasDocumentType:
        return ReadManifestDocument(body, ownProgramName);
    case xml::ElementScanner::Outcome::kNotWellFormed:
        break;
    }
    return std::nullopt;
}
