/*
 * Loads a component library and finds its factories by name, giving null when it was not loaded.
 */
#include "ComponentLibrary.h"

namespace component_test {

// m_error is declared before m_library, so it already exists when Load receives its address.
ComponentLibrary::ComponentLibrary(const std::string& path) : m_library(proc::SharedLibrary::Load(path, &m_error)) {}

ComponentFactory ComponentLibrary::Factory(const char* name) const {
    if (m_library == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<ComponentFactory>(m_library->Symbol(name));
}

}  // namespace component_test
