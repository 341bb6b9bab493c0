#pragma once
// A node of an xml::Document. A Node is a light view: it is valid only while its Document lives.
#include <optional>
#include <string>

struct _xmlNode;

namespace xml {

class Node {
public:
    Node() = default;
    explicit Node(_xmlNode* node) : m_node(node) {}

    bool IsNull() const { return m_node == nullptr; }
    bool IsElement() const;
    // Element (or attribute) name, UTF-8; "" for a null node.
    std::string NameUtf8() const;
    // Value of the attribute with that name, UTF-8; nullopt when the element has no such attribute.
    std::optional<std::string> GetAttributeUtf8(const char* name) const;
    // The text content of the node and all its descendants, UTF-8.
    std::string TextUtf8() const;

private:
    _xmlNode* m_node = nullptr;
};

}  // namespace xml
