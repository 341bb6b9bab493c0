#include "platform/xml/ElementScanner.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <exception>
#include <memory>

#include "platform/xml/libxml2/Cp936EncodingHandler.h"
#include "platform/xml/libxml2/EntityPolicy.h"
#include "platform/xml/libxml2/ErrorCollector.h"

// The handlers below replace only the ones that would build the tree; the document, its
// declaration and every check of the parser stay libxml2's own, so the verdict on a text is the
// one Document::Parse reaches. Element and attribute names follow what libxml2's tree builder
// makes of them (a prefix without a namespace stays part of the name).
namespace xml {
namespace {

// Never XML_PARSE_NOENT and never XML_PARSE_HUGE, as for a Document.
constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct ParserContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct NodeListDeleter {
    void operator()(xmlNode* list) const { xmlFreeNodeList(list); }
};
struct XmlStringDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

struct ScanState {
    const std::vector<std::string>* path = nullptr;
    ElementScanner::Visitor* visitor = nullptr;
    std::size_t depth = 0;
    std::size_t matched = 0;  // leading steps of the path the open elements match
    bool hasDocumentType = false;
    std::exception_ptr failure;  // what a visitor raised: it must not cross libxml2's frames
};

const char* AsText(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// A prefix that names no declared namespace stays in the tree's name ("p:item").
bool NameIs(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, std::string_view name) {
    if (!prefix || uri) return name == AsText(localName);
    const std::size_t prefixLength = std::strlen(AsText(prefix));
    return name.size() > prefixLength && name.substr(0, prefixLength) == AsText(prefix) &&
           name[prefixLength] == ':' && name.substr(prefixLength + 1) == AsText(localName);
}

// A name test without prefix selects elements in no namespace only. "*" takes what the
// expression "*[namespace-uri()='']" takes: an unbound prefix stays part of the name, so an
// element with one is in no namespace too.
bool IsStep(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, const std::string& step) {
    if (step == "*") return !uri;
    return !prefix && !uri && step == AsText(localName);
}

void Enter(xmlParserCtxt* parser, ScanState& state, const xmlChar* localName, const xmlChar* prefix,
           const xmlChar* uri, int attributeCount, const xmlChar** attributes) {
    const ElementScanner::Element element(parser, localName, prefix, uri, attributes, attributeCount);
    ++state.depth;
    if (state.depth == 1) state.visitor->OnRoot(element);
    const std::vector<std::string>& path = *state.path;
    if (state.matched + 1 == state.depth && state.depth <= path.size() &&
        IsStep(localName, prefix, uri, path[state.depth - 1])) {
        state.matched = state.depth;
        if (state.matched == path.size()) state.visitor->OnElement(element);
    }
}

ScanState& StateOf(void* context) { return *static_cast<ScanState*>(static_cast<xmlParserCtxt*>(context)->_private); }

void OnStart(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri, int, const xmlChar**,
             int attributeCount, int, const xmlChar** attributes) {
    ScanState& state = StateOf(context);
    try {
        Enter(static_cast<xmlParserCtxt*>(context), state, localName, prefix, uri, attributeCount, attributes);
    } catch (...) {
        state.failure = std::current_exception();
        xmlStopParser(static_cast<xmlParserCtxt*>(context));
    }
}

void OnEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    ScanState& state = StateOf(context);
    if (state.matched == state.depth) --state.matched;
    --state.depth;
}

void OnDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    StateOf(context).hasDocumentType = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

// Text, comments and instructions are passed over. Blanks go to the same handler as other text,
// as they do when a tree is built, so the parser does not try to tell them apart.
void IgnoreText(void*, const xmlChar*, int) {}
void IgnoreName(void*, const xmlChar*) {}
void IgnoreInstruction(void*, const xmlChar*, const xmlChar*) {}

void UseScanHandlers(xmlSAXHandler& sax) {
    sax.startElementNs = OnStart;
    sax.endElementNs = OnEnd;
    sax.internalSubset = OnDocumentType;
    sax.characters = IgnoreText;
    sax.ignorableWhitespace = IgnoreText;
    sax.cdataBlock = IgnoreText;
    sax.comment = IgnoreName;
    sax.reference = IgnoreName;
    sax.processingInstruction = IgnoreInstruction;
}

// As for a Document: bytes a converter kept back at the end are text that was never read.
bool InputLeftUnconverted(const xmlParserCtxt* context) {
    const xmlParserInput* input = context->input;
    return input && input->buf && input->buf->raw && xmlBufUse(input->buf->raw) > 0;
}

// An attribute value as the tree builder stores it: a value the parser had to rewrite (it ends
// in a terminator rather than the closing quote) still holds character references for the
// builder to resolve.
std::string ValueAsTheTreeHasIt(const xmlParserCtxt* parser, const xmlChar* value, const xmlChar* end) {
    if (*end != 0) return std::string(AsText(value), std::size_t(end - value));
    std::unique_ptr<xmlNode, NodeListDeleter> list(xmlStringLenGetNodeList(parser->myDoc, value, int(end - value)));
    if (!list) return std::string();
    std::unique_ptr<xmlChar, XmlStringDeleter> text(xmlNodeListGetString(parser->myDoc, list.get(), 1));
    return text ? std::string(AsText(text.get())) : std::string();
}

}  // namespace

std::string ElementScanner::Element::NameUtf8() const {
    if (!m_prefix || m_uri) return AsText(m_localName);
    return std::string(AsText(m_prefix)) + ":" + AsText(m_localName);
}

// As the tree answers: the first attribute of that name, in whatever namespace.
std::optional<std::string> ElementScanner::Element::GetAttributeUtf8(const char* name) const {
    if (!name) return std::nullopt;
    for (int i = 0; i < m_attributeCount; ++i) {
        const xmlChar* const* attribute = m_attributes + 5 * i;  // name, prefix, URI, value, end
        if (NameIs(attribute[0], attribute[1], attribute[2], name))
            return ValueAsTheTreeHasIt(static_cast<const xmlParserCtxt*>(m_parser), attribute[3], attribute[4]);
    }
    return std::nullopt;
}

ElementScanner::Outcome ElementScanner::Scan(std::string_view text, const std::vector<std::string>& path,
                                             Visitor& visitor) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return Outcome::kNotWellFormed;
    Cp936EncodingHandler::RegisterOnce();
    ErrorCollector errors;
    EntityPolicy noExternalFiles;
    std::unique_ptr<xmlParserCtxt, ParserContextDeleter> parser(xmlNewParserCtxt());
    if (!parser || !parser->sax) return Outcome::kNotWellFormed;
    UseScanHandlers(*parser->sax);
    ScanState state;
    state.path = &path;
    state.visitor = &visitor;
    parser->_private = &state;
    const std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr, kOptions));
    if (state.failure) std::rethrow_exception(state.failure);
    if (state.hasDocumentType) return Outcome::kHasDocumentType;
    if (!doc || !parser->wellFormed || InputLeftUnconverted(parser.get())) return Outcome::kNotWellFormed;
    return Outcome::kRead;
}

}  // namespace xml
