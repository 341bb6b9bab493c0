/*
 * Reads variables and replaces one for a while, keeping its earlier value so the destructor can
 * put it back.
 */
#include "tests/support/Environment.h"

#include <cstdlib>

namespace testsupport {

std::optional<std::string> GetEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // Unset stays distinct from empty, so a variable that was absent is removed again, not left
    // empty.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)), m_saved(GetEnvironment(m_name)) {
    if (value)
        SetEnvironment(m_name, *value);
    else
        UnsetEnvironment(m_name);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (m_saved)
        SetEnvironment(m_name, *m_saved);
    else
        UnsetEnvironment(m_name);
}

}  // namespace testsupport
