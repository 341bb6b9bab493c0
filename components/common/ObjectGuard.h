#pragma once
// Best-effort check that a component object's storage still holds a live object. The
// object embeds a guard; the guard remembers its owner's address and a marker that the
// destructor wipes, so a stale or foreign pointer is very unlikely to pass.
#include <cstdint>

namespace components {

class ObjectGuard {
public:
    explicit ObjectGuard(const void* owner);
    ~ObjectGuard();
    ObjectGuard(const ObjectGuard&) = delete;
    ObjectGuard& operator=(const ObjectGuard&) = delete;

    // True when the guard still belongs to the live object at owner.
    bool Holds(const void* owner) const;

private:
    static constexpr uint64_t kLiveMarker = 0x51564B4F424A4543ull;
    const void* m_owner;
    uint64_t m_marker;
};

}  // namespace components
