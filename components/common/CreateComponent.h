#pragma once
// The factory steps shared by both libraries: make a fresh object and hand it out only when
// it accepts the (iid, version) asked for. Nothing is thrown out of here, and a refused or
// failed object is destroyed before null is returned.
#include <cstdint>
#include <new>

#include "ComponentApi/InterfaceId.h"
#include "components/common/ComponentFailure.h"

namespace components {

template <class Object>
void DestroyQuietly(Object* object) noexcept {
    try {
        delete object;
    } catch (...) {
        // A failure while throwing the object away must not turn a null result into a crash.
    }
}

template <class Object>
void* CreateComponent(const InterfaceId* iid, uint32_t version) noexcept {
    Object* object = nullptr;
    try {
        object = new (std::nothrow) Object();
        if (object == nullptr) {
            throw ComponentFailure("创建失败");
        }
        if (void* accepted = object->Query(iid, version)) {
            return accepted;
        }
        throw ComponentFailure("接口查询失败");
    } catch (...) {
        DestroyQuietly(object);
        return nullptr;
    }
}

}  // namespace components
