#include "platform/xml/libxml2/EntityPolicy.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace xml {
namespace {

thread_local const EntityPolicy* t_activePolicy = nullptr;
xmlExternalEntityLoader g_previousLoader = nullptr;

// A plain path or a file: URL as a local path; "" for anything else (network schemes).
std::string LocalPath(const char* url) {
    if (!url) return std::string();
    std::string text = url;
    if (text.rfind("file://", 0) == 0) {
        text = text.substr(7);
        if (text.rfind("localhost/", 0) == 0) text = text.substr(9);
        char* unescaped = xmlURIUnescapeString(text.c_str(), 0, nullptr);
        if (!unescaped) return std::string();
        text = unescaped;
        xmlFree(unescaped);
        return text;
    }
    if (text.find("://") != std::string::npos) return std::string();
    return text;
}

xmlParserInputPtr GuardedLoader(const char* url, const char* id, xmlParserCtxtPtr context) {
    const EntityPolicy* policy = t_activePolicy;
    if (!policy) return g_previousLoader ? g_previousLoader(url, id, context) : nullptr;
    std::string path = LocalPath(url);
    char resolved[PATH_MAX];
    if (path.empty() || !realpath(path.c_str(), resolved) || !policy->Allows(resolved)) return nullptr;
    return xmlNewInputFromFile(context, resolved);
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
