#include "components/common/ObjectGuard.h"

namespace components {

ObjectGuard::ObjectGuard(const void* owner) : m_owner(owner), m_marker(kLiveMarker) {}

ObjectGuard::~ObjectGuard() {
    // Volatile stores so the wipe is not dropped as a dead store before the memory is freed.
    *static_cast<const void* volatile*>(static_cast<void*>(&m_owner)) = nullptr;
    *static_cast<volatile uint64_t*>(&m_marker) = 0;
}

bool ObjectGuard::Holds(const void* owner) const {
    if (owner == nullptr || reinterpret_cast<uintptr_t>(owner) % alignof(void*) != 0) {
        return false;
    }
    return m_owner == owner && m_marker == kLiveMarker;
}

}  // namespace components
