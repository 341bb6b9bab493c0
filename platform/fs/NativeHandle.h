#pragma once
// An open file or folder as the system knows it (a descriptor, or a Windows handle), kept as an
// integer wide enough for either so that no system header is needed to hold one.
#include <cstdint>

namespace fs {

using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoNativeHandle = -1;

}  // namespace fs
