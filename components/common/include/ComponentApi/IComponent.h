#pragma once
// Base interface of every component object and of the host's sink object. The host calls
// operations by slot position, so the order of the virtual functions below is the contract.
// No destructor is declared here: the implementing class adds its own as the last slot.
#include <cstdint>

#include "ComponentApi/InterfaceId.h"

class IComponent {
public:
    // Slot 0: true when the object's own storage is usable.
    virtual bool IsValid() = 0;
    // Slot 1: destroys the object when IsValid() holds; reports true in every case.
    virtual bool Release() = 0;
    // Slot 2: the object itself when it accepts (iid, version), else null. Changes nothing.
    virtual void* Query(const InterfaceId* iid, uint32_t version) = 0;
};
