#pragma once
// Test helpers: a component library loaded from the build the way a host loads it (the
// platform's loader, the factory by name), and ownership of the objects it hands out.
#include <memory>
#include <string>

#include "ComponentApi/Factories.h"
#include "ComponentApi/IComponent.h"
#include "platform/proc/SharedLibrary.h"

namespace component_test {

// Where the build put each library (libTessamont.so in <build>/lib, Tessamont.dll in <build>/bin).
inline constexpr const char* kTessamontLibrary = QUILLARN_TESSAMONT_LIBRARY;
inline constexpr const char* kCompanionLibrary = QUILLARN_COMPANION_LIBRARY;

class ComponentLibrary {
public:
    // Aborts the test (ASSERT) through IsLoaded() when the library cannot be loaded.
    explicit ComponentLibrary(const std::string& path);
    ComponentLibrary(const ComponentLibrary&) = delete;
    ComponentLibrary& operator=(const ComponentLibrary&) = delete;

    bool IsLoaded() const { return m_library != nullptr; }
    const std::string& Error() const { return m_error; }
    ComponentFactory Factory(const char* name) const;

private:
    std::string m_error;
    std::unique_ptr<proc::SharedLibrary> m_library;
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
