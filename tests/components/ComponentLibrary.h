#pragma once
// Test helpers: a component library loaded from the build's lib folder the way a host loads
// it (dlopen, the factory by name), and ownership of the objects it hands out.
#include <memory>
#include <string>

#include "ComponentApi/Factories.h"
#include "ComponentApi/IComponent.h"

namespace component_test {

class ComponentLibrary {
public:
    // fileName inside the build's library folder, e.g. "libCompanion.so"; aborts the test
    // (ASSERT) through IsLoaded() when the library cannot be loaded.
    explicit ComponentLibrary(const std::string& fileName);
    ~ComponentLibrary();
    ComponentLibrary(const ComponentLibrary&) = delete;
    ComponentLibrary& operator=(const ComponentLibrary&) = delete;

    static std::string PathOf(const std::string& fileName);

    bool IsLoaded() const { return m_handle != nullptr; }
    const std::string& Error() const { return m_error; }
    ComponentFactory Factory(const char* name) const;

private:
    void* m_handle = nullptr;
    std::string m_error;
};

struct ReleaseComponent {
    void operator()(IComponent* component) const { component->Release(); }
};
template <class Interface>
using ComponentPtr = std::unique_ptr<Interface, ReleaseComponent>;

template <class Interface>
ComponentPtr<Interface> Create(ComponentFactory factory, const InterfaceId& iid, uint32_t version) {
    return ComponentPtr<Interface>(static_cast<Interface*>(factory(&iid, version)));
}

}  // namespace component_test
