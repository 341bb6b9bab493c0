#pragma once
// An XML document over libxml2, hardened for text from outside:
//  - never any network access (XML_PARSE_NONET), no entity substitution (never XML_PARSE_NOENT,
//    so external entities are not read from files), never XML_PARSE_HUGE, so libxml2's
//    entity-amplification limits make "billion laughs" documents fail quickly;
//  - a document whose entity references would expand to more than ten times its own size
//    (plus 1 MiB) is refused, so reading an element's text can never explode;
//  - parser messages are collected into the error text, never printed to stderr.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/Node.h"

struct _xmlDoc;

namespace xml {

class Document {
public:
    // Parses text; null when it is not well-formed XML (an empty text included). No DTD is loaded.
    static std::unique_ptr<Document> Parse(std::string_view text, std::string* error = nullptr);

    // Loads a file. When the document has a DTD it is validated against it: the internal subset,
    // and an external DTD only when it is a local file in the document's folder (or below it);
    // no other external file is read (external entities stay unexpanded). A document that breaks
    // its DTD, or whose external DTD may not be read, is refused. Null on any failure, with the
    // reason in *error when given.
    static std::unique_ptr<Document> Load(const std::string& path, std::string* error = nullptr);

    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Node Root() const;
    // Nodes selected by an XPath expression, in document order; empty on a bad expression.
    std::vector<Node> SelectNodes(const char* xpath) const;

private:
    explicit Document(_xmlDoc* doc) : m_doc(doc) {}
    _xmlDoc* m_doc;
};

}  // namespace xml
