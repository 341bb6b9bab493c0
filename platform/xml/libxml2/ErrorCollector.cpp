/*
 * Turns libxml2's error callbacks into one bounded text. The constructor saves the thread's
 * structured and generic handlers with their contexts, then installs its own with itself as the
 * context; the two callbacks tidy a message and hand it to Add, and the destructor puts the saved
 * handlers back. Nested collectors must therefore be destroyed in reverse order of creation.
 */
#include "platform/xml/libxml2/ErrorCollector.h"

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

#include <cstdio>

namespace xml {
namespace {

// Keeps the collected text bounded even for a document with millions of errors.
constexpr std::size_t kMaxErrorText = 4096;

void CollectStructured(void* context, xmlErrorPtr error) {
    if (!context || !error) return;
    std::string message = error->message ? error->message : "unknown XML error";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    if (error->line > 0) message = "line " + std::to_string(error->line) + ": " + message;
    static_cast<ErrorCollector*>(context)->Add(message);
}

void CollectGeneric(void* context, const char* format, ...) {
    if (!context || !format) return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    // The buffer cuts a longer message to 511 characters.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::string message = buffer;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    if (!message.empty()) static_cast<ErrorCollector*>(context)->Add(message);
}

}  // namespace

ErrorCollector::ErrorCollector()
    : m_previousStructured(reinterpret_cast<void*>(xmlStructuredError)),
      m_previousStructuredContext(xmlStructuredErrorContext),
      m_previousGeneric(reinterpret_cast<void*>(xmlGenericError)),
      m_previousGenericContext(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(this, CollectStructured);
    xmlSetGenericErrorFunc(this, CollectGeneric);
}

ErrorCollector::~ErrorCollector() {
    xmlSetStructuredErrorFunc(m_previousStructuredContext,
                              reinterpret_cast<xmlStructuredErrorFunc>(m_previousStructured));
    xmlSetGenericErrorFunc(m_previousGenericContext, reinterpret_cast<xmlGenericErrorFunc>(m_previousGeneric));
}

void ErrorCollector::Add(const std::string& message) {
    // The separator counts towards the limit: at 4095 characters the newline takes the last place
    // and substr(0, 0) adds nothing, so the text stays within 4096.
    if (m_text.size() >= kMaxErrorText) return;
    if (!m_text.empty()) m_text += '\n';
    m_text += message.substr(0, kMaxErrorText - m_text.size());
}

}  // namespace xml
