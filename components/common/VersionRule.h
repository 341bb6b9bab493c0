#pragma once
// Which versions an object accepts for one of its interfaces. A version reads as four bytes
// from the most significant: 1, the interface number, a revision of 0 or 1, and a free byte.
#include <cstdint>

namespace components {

// Interface numbers carried in the second byte of a version.
inline constexpr uint8_t kComponentInterfaceNumber = 1;
inline constexpr uint8_t kTessamontInterfaceNumber = 1;
inline constexpr uint8_t kCompanionInterfaceNumber = 2;

bool AcceptsVersion(uint32_t version, uint8_t interfaceNumber);

}  // namespace components
