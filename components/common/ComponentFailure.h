#pragma once
// Internal failure of a factory step. It is always caught inside the factory; its text is
// kept only for a debugger and never reaches the host.
#include <exception>

namespace components {

class ComponentFailure : public std::exception {
public:
    explicit ComponentFailure(const char* utf8Text) noexcept : m_text(utf8Text) {}
    const char* what() const noexcept override { return m_text; }

private:
    const char* m_text;
};

}  // namespace components
