// The library's one export.
#include "ComponentApi/Factories.h"
#include "components/common/CreateComponent.h"
#include "components/companion/CCompanionManager.h"

extern "C" void* CreateCompanionManager(const InterfaceId* iid, uint32_t version) {
    return components::CreateComponent<CCompanionManager>(iid, version);
}
