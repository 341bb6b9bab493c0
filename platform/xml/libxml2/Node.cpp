/*
 * Reads the name, attributes and text of a libxml2 tree node as string copies that do not depend
 * on the tree's lifetime; a null node gives an empty result.
 */
#include "platform/xml/Node.h"

#include <libxml/tree.h>

namespace xml {
namespace {

// Frees the text after copying it, so the caller must own it.
std::string TakeXmlString(xmlChar* text) {
    if (!text) return std::string();
    std::string result(reinterpret_cast<const char*>(text));
    xmlFree(text);
    return result;
}

}  // namespace

bool Node::IsElement() const { return m_node && m_node->type == XML_ELEMENT_NODE; }

std::string Node::NameUtf8() const {
    if (!m_node || !m_node->name) return std::string();
    return reinterpret_cast<const char*>(m_node->name);
}

std::optional<std::string> Node::GetAttributeUtf8(const char* name) const {
    if (!IsElement() || !name) return std::nullopt;
    const xmlChar* attributeName = reinterpret_cast<const xmlChar*>(name);
    // An attribute that is present but empty gives an empty string, a missing one nullopt.
    if (!xmlHasProp(m_node, attributeName)) return std::nullopt;
    return TakeXmlString(xmlGetProp(m_node, attributeName));
}

std::string Node::TextUtf8() const {
    if (!m_node) return std::string();
    return TakeXmlString(xmlNodeGetContent(m_node));
}

}  // namespace xml
