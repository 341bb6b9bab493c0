#pragma once
// Reads a document the way Document::Parse does (same parser, options and well-formedness
// verdict) without building it: the root element and the elements at one path are handed over
// while the parser passes them, and nothing is kept. A document of thousands of elements is read
// in a fraction of the time and memory a Document takes.
//
// A document with a document type declaration is not read on: its DTD may give attributes
// default values and declare entities, which only a Document answers for. The caller parses
// such a document whole instead.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

class ElementScanner {
public:
    // An element as the parser hands it over; valid only during the call it is passed to.
    class Element {
    public:
        // Made by the scanner from what the parser passes (libxml2's five pointers per attribute).
        Element(const void* parser, const unsigned char* localName, const unsigned char* prefix,
                const unsigned char* uri, const unsigned char** attributes, int attributeCount)
            : m_parser(parser), m_localName(localName), m_prefix(prefix), m_uri(uri), m_attributes(attributes),
              m_attributeCount(attributeCount) {}

        // What Node::NameUtf8 gives for the same element of a Document.
        std::string NameUtf8() const;
        // What Node::GetAttributeUtf8 gives for the same element of a Document.
        std::optional<std::string> GetAttributeUtf8(const char* name) const;

    private:
        const void* m_parser;
        const unsigned char* m_localName;
        const unsigned char* m_prefix;
        const unsigned char* m_uri;
        const unsigned char** m_attributes;
        int m_attributeCount;
    };

    class Visitor {
    public:
        virtual void OnRoot(const Element& root) = 0;
        // Each element at the path, in document order.
        virtual void OnElement(const Element& element) = 0;

    protected:
        ~Visitor() = default;
    };

    enum class Outcome {
        kRead,             // well-formed, every element handed over
        kNotWellFormed,    // what Document::Parse refuses (elements may have been handed over)
        kHasDocumentType,  // not read on: parse it as a Document
    };

    // path: element names from the root, as the expression "/a/b/c" selects them (names in no
    // namespace); a step "*" takes every element there in no namespace, whatever its name (as
    // "*[namespace-uri()='']" does: an element with a prefix that names no namespace included).
    // Visitor calls stop at the first error.
    static Outcome Scan(std::string_view text, const std::vector<std::string>& path, Visitor& visitor);
};

}  // namespace xml
