#pragma once
// The one export of each component library. The result is the new object as the interface
// asked for, or null when the object could not be made or refused (iid, version); the host
// owns it and frees it with Release().
#include <cstdint>

#include "ComponentApi/InterfaceId.h"

// The libraries define this as their export marker; for a host it is empty.
#ifndef QUILLARN_COMPONENT_EXPORT
#define QUILLARN_COMPONENT_EXPORT
#endif

extern "C" {
QUILLARN_COMPONENT_EXPORT void* CreateTessamontManager(const InterfaceId* iid, uint32_t version);
QUILLARN_COMPONENT_EXPORT void* CreateCompanionManager(const InterfaceId* iid, uint32_t version);
}

using ComponentFactory = void* (*)(const InterfaceId* iid, uint32_t version);
inline constexpr const char* kTessamontFactoryName = "CreateTessamontManager";
inline constexpr const char* kCompanionFactoryName = "CreateCompanionManager";
