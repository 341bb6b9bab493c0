/*
 * Parses a manifest with libxml2 and copies what the tests ask for into plain strings, so no
 * result depends on the parsed document. Names builds on Lines, and Serial on RootAttribute. Each
 * call parses the file anew and therefore sees what the latest publication wrote.
 */
#include "tests/tools/ManifestReading.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <memory>
#include <stdexcept>

#include "tests/support/TestFiles.h"

namespace toolstest {

namespace {

using Document = std::unique_ptr<xmlDoc, void (*)(xmlDoc*)>;

Document Parse(const std::filesystem::path& manifest) {
    const std::string text = testsupport::ReadFile(manifest);
    // XML_PARSE_NONET forbids network access while parsing. The name "update.xml" serves libxml2's
    // messages; nothing is opened under it.
    Document doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "update.xml", nullptr, XML_PARSE_NONET),
                 xmlFreeDoc);
    if (!doc) throw std::runtime_error(manifest.string() + " is not well-formed");
    return doc;
}

// Tells an absent attribute (nullopt) from an empty one (an empty string). xmlGetProp returns a
// copy the caller must release with xmlFree.
std::optional<std::string> Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return text;
}

}  // namespace

std::vector<ManifestLine> ManifestReading::Lines(const std::filesystem::path& manifest, const char* xpath) {
    const Document doc = Parse(manifest);
    // Declared after doc and before found, because destruction runs backwards: the result goes
    // first, then the context, then the document whose nodes both point into.
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContext*)> context(xmlXPathNewContext(doc.get()),
                                                                         xmlXPathFreeContext);
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObject*)> found(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), context.get()), xmlXPathFreeObject);
    std::vector<ManifestLine> lines;
    // An expression that cannot be evaluated gives an empty list, just like one that selects
    // nothing.
    if (!found || !found->nodesetval) return lines;
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
        xmlNode* node = found->nodesetval->nodeTab[i];
        // The placeholder keeps an absent attribute visible in a comparison, where an empty string
        // could pass for a real value.
        auto attribute = [node](const char* name) { return Attribute(node, name).value_or("<missing>"); };
        lines.push_back({attribute("name"), attribute("size"), attribute("key"), attribute("sha256")});
    }
    return lines;
}

std::vector<std::string> ManifestReading::Names(const std::filesystem::path& manifest, const char* xpath) {
    std::vector<std::string> names;
    for (const ManifestLine& line : Lines(manifest, xpath)) names.push_back(line.name);
    return names;
}

std::optional<std::string> ManifestReading::RootAttribute(const std::filesystem::path& manifest, const char* name) {
    const Document doc = Parse(manifest);
    return Attribute(xmlDocGetRootElement(doc.get()), name);
}

std::uint64_t ManifestReading::Serial(const std::filesystem::path& manifest) {
    const auto text = RootAttribute(manifest, "serial");
    if (!text) throw std::runtime_error(manifest.string() + " has no serial");
    // Text that does not begin with a number makes stoull throw as well.
    return std::stoull(*text);
}

}  // namespace toolstest
