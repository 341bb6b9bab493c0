// The library's one export. Loading and unloading need no registration on this platform:
// the library keeps no state of its own outside the objects it hands out.
#include "ComponentApi/Factories.h"
#include "components/common/CreateComponent.h"
#include "components/companion/CCompanionManager.h"

extern "C" void* CreateCompanionManager(const InterfaceId* iid, uint32_t version) {
    return components::CreateComponent<CCompanionManager>(iid, version);
}
