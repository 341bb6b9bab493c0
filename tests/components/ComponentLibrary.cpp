#include "ComponentLibrary.h"

#include <dlfcn.h>

namespace component_test {

ComponentLibrary::ComponentLibrary(const std::string& fileName) {
    m_handle = dlopen(PathOf(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* error = dlerror();
        m_error = error != nullptr ? error : "dlopen failed";
    }
}

ComponentLibrary::~ComponentLibrary() {
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

std::string ComponentLibrary::PathOf(const std::string& fileName) {
    return std::string(QUILLARN_LIB_DIR) + "/" + fileName;
}

ComponentFactory ComponentLibrary::Factory(const char* name) const {
    if (m_handle == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<ComponentFactory>(dlsym(m_handle, name));
}

}  // namespace component_test
