#pragma once
// While alive, every libxml2 message of this thread goes into a string instead of stderr.
// libxml2 keeps its error handlers per thread, so collectors on different threads do not meet.
#include <string>

namespace xml {

class ErrorCollector {
public:
    ErrorCollector();
    ~ErrorCollector();
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;

    const std::string& Text() const { return m_text; }
    void Add(const std::string& message);

private:
    std::string m_text;
    void* m_previousStructured;
    void* m_previousStructuredContext;
    void* m_previousGeneric;
    void* m_previousGenericContext;
};

}  // namespace xml
