// The library's one export.
#include "ComponentApi/Factories.h"
#include "components/common/CreateComponent.h"
#include "components/levels/CTessamontManager.h"

// Forwards the id and version to the shared CreateComponent template, instantiated here for
// CTessamontManager.
extern "C" void* CreateTessamontManager(const InterfaceId* iid, uint32_t version) {
    return components::CreateComponent<CTessamontManager>(iid, version);
}
