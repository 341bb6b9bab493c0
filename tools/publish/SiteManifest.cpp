#include "tools/publish/SiteManifest.h"

#include <libxml/parser.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "tools/publish/WriteFailure.h"
#include "updater/rules/ManifestClaims.h"

namespace publish {

namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool Named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::optional<std::string> Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::optional<std::uint32_t> ParseSize(const std::string& text) {
    const std::optional<std::uint64_t> value = rules::ParseSerial(text);  // decimal digits only
    if (!value || *value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<ManifestItem> ReadEntry(xmlNode* node) {
    const auto name = Attribute(node, "name");
    const auto size = Attribute(node, "size");
    const auto key = Attribute(node, "key");
    const auto parsedSize = size ? ParseSize(*size) : std::nullopt;
    if (!name || name->empty() || !parsedSize || !key) return std::nullopt;
    ManifestItem entry{*name, *parsedSize, *key, Attribute(node, "sha256").value_or(""), {}, {}};
    if (Named(node, "item")) {
        entry.chunks = Attribute(node, "chunks").value_or("");
        entry.chunksSha256 = Attribute(node, "chunkssha256").value_or("");
    }
    return entry;
}

void ReadEntries(xmlNode* list, SiteManifest& manifest, std::vector<std::string>& warnings) {
    for (xmlNode* node = list->children; node; node = node->next) {
        const bool isItem = Named(node, "item");
        if (!isItem && !Named(node, "removed")) continue;
        if (std::optional<ManifestItem> entry = ReadEntry(node))
            (isItem ? manifest.items : manifest.removed).push_back(std::move(*entry));
        else
            warnings.push_back("update.xml: an <" + std::string(isItem ? "item" : "removed") +
                               "> without a name, a size or a key is left out of the comparison");
    }
}

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << input.rdbuf();
    if (!input) throw WriteFailure("cannot read " + file.string());
    return bytes.str();
}

}  // namespace

std::optional<SiteManifest> SiteManifest::Read(const std::filesystem::path& file, std::vector<std::string>& warnings) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    SiteManifest manifest;
    manifest.text = ReadWhole(file);
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(manifest.text.data(), static_cast<int>(manifest.text.size()),
                                                       "update.xml", nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || !Named(root, "manifest")) {
        warnings.push_back(file.string() +
                           " is not a manifest that can be read: no item of it is kept or listed as removed");
        return manifest;
    }
    manifest.readable = true;
    if (const auto serial = Attribute(root, "serial")) manifest.serial = rules::ParseSerial(*serial);
    manifest.expires = Attribute(root, "expires").value_or("");
    for (xmlNode* node = root->children; node; node = node->next)
        if (Named(node, "velmora")) ReadEntries(node, manifest, warnings);
    return manifest;
}

const ManifestItem* SiteManifest::FindItem(std::string_view name) const {
    for (const ManifestItem& item : items)
        if (item.name == name) return &item;
    return nullptr;
}

}  // namespace publish
