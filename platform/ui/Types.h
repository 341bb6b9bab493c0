#pragma once
// Basic values of the window system: handles, message parameters and the helpers
// that pack two 16-bit halves into one parameter.
#include <cstdint>

namespace ui {

using Hwnd = uint32_t;  // 0 = none; a handle is never reused within a process
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

constexpr uint16_t LoWord(uintptr_t v) { return uint16_t(v & 0xFFFF); }
constexpr uint16_t HiWord(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }
constexpr WParam MakeWParam(uint16_t low, uint16_t high) { return WParam(low) | (WParam(high) << 16); }
constexpr LParam MakeLParam(uint16_t low, uint16_t high) { return LParam(uint32_t(low) | (uint32_t(high) << 16)); }
// Signed coordinates packed into an LParam (mouse messages).
constexpr int GetXLParam(LParam l) { return int(int16_t(LoWord(uintptr_t(l)))); }
constexpr int GetYLParam(LParam l) { return int(int16_t(HiWord(uintptr_t(l)))); }
constexpr LParam PointToLParam(int x, int y) { return MakeLParam(uint16_t(int16_t(x)), uint16_t(int16_t(y))); }

}  // namespace ui
