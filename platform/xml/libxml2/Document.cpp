#include "platform/xml/Document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <cstring>
#include <unordered_map>

#include "platform/text/Text.h"
#include "platform/xml/FileAccess.h"
#include "platform/xml/libxml2/Cp936EncodingHandler.h"
#include "platform/xml/libxml2/EntityPolicy.h"
#include "platform/xml/libxml2/ErrorCollector.h"

namespace xml {
namespace {

// Never XML_PARSE_NOENT (it substitutes entities, reading files) and never XML_PARSE_HUGE (it
// lifts the limits that stop entity-expansion bombs).
constexpr int kBaseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// Files larger than this are refused rather than read into memory.
constexpr std::size_t kMaxFileSize = 256 * 1024 * 1024;

struct ParserContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XPathContextDeleter {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectDeleter {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
using ParserContextPtr = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

struct ParseResult {
    DocPtr doc;
    bool valid = true;
};

// A converter leaves a character cut off at the end of its input for the next call; at the end of
// the document such bytes are text that was never read, so the document is not whole.
bool InputLeftUnconverted(const xmlParserCtxt* context) {
    const xmlParserInput* input = context->input;
    return input && input->buf && input->buf->raw && xmlBufUse(input->buf->raw) > 0;
}

ParseResult ParseBuffer(std::string_view text, const char* url, int options) {
    ParseResult result;
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return result;
    Cp936EncodingHandler::RegisterOnce();
    ParserContextPtr context(xmlNewParserCtxt());
    if (!context) return result;
    result.doc.reset(
        xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()), url, nullptr, options));
    if (result.doc && (!context->wellFormed || InputLeftUnconverted(context.get()))) result.doc.reset();
    result.valid = context->valid != 0;
    return result;
}

// Canonical path of the external DTD named by the document, when it is a local file in the
// document's folder (or below); "" otherwise.
std::string LocalDtdPath(const xmlDoc* doc, const std::string& documentPath) {
    if (!doc->intSubset || !doc->intSubset->SystemID) return std::string();
    const char* systemId = reinterpret_cast<const char*>(doc->intSubset->SystemID);
    if (std::strstr(systemId, "://")) return std::string();
    // libxml2 holds the name in UTF-8; names in this system are code page 936.
    auto name = text::FromUtf8Strict(systemId);
    return name ? FileAccess::CanonicalPathBeside(documentPath, *name) : std::string();
}

// Measures how much text the document holds once every entity reference is expanded, the way
// reading an element's text expands them. libxml2 checks each entity's own size while parsing,
// but not how often it is referenced, so many references to one big entity (a "quadratic
// blowup") would parse fine and explode only when read.
class ExpansionMeter {
public:
    explicit ExpansionMeter(uint64_t limit) : m_limit(limit) {}

    bool WithinLimit(xmlDoc* doc) { return Measure(doc->children) <= m_limit; }

private:
    uint64_t Measure(xmlNode* first) {
        uint64_t total = 0;
        for (xmlNode* node = first; node && total <= m_limit; node = node->next) total += MeasureNode(node);
        return total;
    }

    uint64_t MeasureNode(xmlNode* node) {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            return node->content ? std::strlen(reinterpret_cast<const char*>(node->content)) : 0;
        case XML_ENTITY_REF_NODE:
            return MeasureEntity(reinterpret_cast<xmlEntity*>(node->children));
        case XML_ELEMENT_NODE: {
            uint64_t total = Measure(node->children);
            for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                total += Measure(attribute->children);
            }
            return total;
        }
        default:
            return 0;
        }
    }

    uint64_t MeasureEntity(xmlEntity* entity) {
        if (!entity) return 0;
        auto known = m_entities.find(entity);
        if (known != m_entities.end()) return known->second;
        m_entities[entity] = m_limit + 1;  // a reference loop counts as too big
        uint64_t size = entity->children ? Measure(entity->children) : static_cast<uint64_t>(entity->length);
        m_entities[entity] = size;
        return size;
    }

    uint64_t m_limit;
    std::unordered_map<const xmlEntity*, uint64_t> m_entities;
};

// Expanded text may be this much larger than the input (as libxml2's own amplification rule).
uint64_t ExpansionLimit(std::size_t inputSize) { return 10 * static_cast<uint64_t>(inputSize) + (1u << 20); }

bool CheckExpansion(const ParseResult& result, std::size_t inputSize, std::string* error) {
    if (!result.doc || ExpansionMeter(ExpansionLimit(inputSize)).WithinLimit(result.doc.get())) return true;
    SetError(error, "entity references expand to too much text");
    return false;
}

}  // namespace

std::unique_ptr<Document> Document::Parse(std::string_view text, std::string* error) {
    ErrorCollector errors;
    EntityPolicy noExternalFiles;
    ParseResult result = ParseBuffer(text, nullptr, kBaseOptions);
    if (!result.doc) {
        SetError(error, errors.Text().empty() ? "document is not well-formed" : errors.Text());
        return nullptr;
    }
    if (!CheckExpansion(result, text.size(), error)) return nullptr;
    return std::unique_ptr<Document>(new Document(result.doc.release()));
}

std::unique_ptr<Document> Document::Load(const std::string& path, std::string* error) {
    std::string content;
    if (!FileAccess::ReadWhole(path, kMaxFileSize, content, error)) return nullptr;
    const std::string url = FileAccess::UrlOfPath(path);
    ErrorCollector errors;
    auto fail = [&](const char* fallback) {
        SetError(error, errors.Text().empty() ? std::string(fallback) : errors.Text());
        return nullptr;
    };
    // First pass without any DTD work: is it well-formed, and does it declare a DTD at all?
    ParseResult plain;
    {
        EntityPolicy noExternalFiles;
        plain = ParseBuffer(content, url.c_str(), kBaseOptions);
    }
    if (!plain.doc) return fail("document is not well-formed");
    if (!CheckExpansion(plain, content.size(), error)) return nullptr;
    if (!plain.doc->intSubset) return std::unique_ptr<Document>(new Document(plain.doc.release()));

    // Second pass validating; the only external file it may read is the DTD beside the document.
    EntityPolicy onlyTheDtd(LocalDtdPath(plain.doc.get(), path));
    ParseResult validated = ParseBuffer(content, url.c_str(), kBaseOptions | XML_PARSE_DTDVALID);
    if (!validated.doc) return fail("document is not well-formed");
    if (!validated.valid) return fail("document does not match its DTD");
    if (!CheckExpansion(validated, content.size(), error)) return nullptr;
    return std::unique_ptr<Document>(new Document(validated.doc.release()));
}

Document::~Document() { xmlFreeDoc(m_doc); }

Node Document::Root() const { return Node(xmlDocGetRootElement(m_doc)); }

std::vector<Node> Document::SelectNodes(const char* xpath) const {
    std::vector<Node> nodes;
    if (!xpath) return nodes;
    ErrorCollector errors;
    EntityPolicy noExternalFiles;
    std::unique_ptr<xmlXPathContext, XPathContextDeleter> context(xmlXPathNewContext(m_doc));
    if (!context) return nodes;
    std::unique_ptr<xmlXPathObject, XPathObjectDeleter> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), context.get()));
    if (!result || result->type != XPATH_NODESET || !result->nodesetval) return nodes;
    xmlNodeSetPtr set = result->nodesetval;
    xmlXPathNodeSetSort(set);  // document order, whatever the expression's steps did
    nodes.reserve(static_cast<std::size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i) nodes.emplace_back(set->nodeTab[i]);
    return nodes;
}

}  // namespace xml
