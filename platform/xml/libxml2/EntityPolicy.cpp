#include "platform/xml/libxml2/EntityPolicy.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>

#include <mutex>

#include "platform/xml/FileAccess.h"

namespace xml {
namespace {

thread_local const EntityPolicy* t_activePolicy = nullptr;
xmlExternalEntityLoader g_previousLoader = nullptr;

// The largest DTD read; a theme's is a few hundred bytes.
constexpr std::size_t kMaxDtdSize = 16 * 1024 * 1024;

// The allowed file is read here, not by libxml2, so the name is opened the way every name of this
// system is (code page 936 converted by the file access of the OS).
xmlParserInputPtr InputFromFile(xmlParserCtxtPtr context, const std::string& path, const char* url) {
    std::string content;
    if (!FileAccess::ReadWhole(path, kMaxDtdSize, content, nullptr)) return nullptr;
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(content.data(), static_cast<int>(content.size()), XML_CHAR_ENCODING_NONE);
    if (!buffer) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(context, buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
    return input;
}

xmlParserInputPtr GuardedLoader(const char* url, const char* id, xmlParserCtxtPtr context) {
    const EntityPolicy* policy = t_activePolicy;
    if (!policy) return g_previousLoader ? g_previousLoader(url, id, context) : nullptr;
    std::string path = FileAccess::CanonicalPath(FileAccess::PathOfUrl(url));
    if (path.empty() || !policy->Allows(path)) return nullptr;
    return InputFromFile(context, path, url);
}

void InstallLoaderOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        g_previousLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(GuardedLoader);
    });
}

}  // namespace

EntityPolicy::EntityPolicy(std::string allowedFile)
    : m_allowedFile(std::move(allowedFile)), m_previous(t_activePolicy) {
    InstallLoaderOnce();
    t_activePolicy = this;
}

EntityPolicy::~EntityPolicy() { t_activePolicy = m_previous; }

bool EntityPolicy::Allows(const std::string& canonicalPath) const {
    return !m_allowedFile.empty() && canonicalPath == m_allowedFile;
}

}  // namespace xml
