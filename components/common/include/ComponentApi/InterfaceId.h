#pragma once
// A 16-byte interface id in the usual GUID layout. Hosts and components compare ids as
// 16 raw bytes, so the struct must have no padding and no other meaning than its bytes.
#include <cstdint>
#include <cstring>

struct InterfaceId {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(InterfaceId) == 16, "an interface id is exactly 16 bytes");

inline bool SameInterfaceId(const InterfaceId& a, const InterfaceId& b) {
    return std::memcmp(&a, &b, sizeof(InterfaceId)) == 0;
}
