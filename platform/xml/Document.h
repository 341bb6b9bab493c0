#pragma once
// An XML document over libxml2, hardened for text from outside:
//  - never any network access (XML_PARSE_NONET), no entity substitution (never XML_PARSE_NOENT,
//    so external entities are not read from files), never XML_PARSE_HUGE, so libxml2's
//    entity-amplification limits make "billion laughs" documents fail quickly;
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

    // Loads a file. When the document has a DTD (internal subset, or an external one that is a
    // local file next to the document) it is validated against it; a document that breaks its
    // DTD is refused. Null on any failure, with the reason in *error when given.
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
