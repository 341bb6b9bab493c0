#pragma once
// The interface ids both sides of the component protocol agree on.
#include "ComponentApi/InterfaceId.h"

// {92D87E91-5A5B-4A45-8CFD-382FE6B32B0B}
inline constexpr InterfaceId IID_IComponent{
    0x92D87E91, 0x5A5B, 0x4A45, {0x8C, 0xFD, 0x38, 0x2F, 0xE6, 0xB3, 0x2B, 0x0B}};
// {850E5617-4EAB-4F2E-AE11-EFA32265E0C2}
inline constexpr InterfaceId IID_ITessamontManager{
    0x850E5617, 0x4EAB, 0x4F2E, {0xAE, 0x11, 0xEF, 0xA3, 0x22, 0x65, 0xE0, 0xC2}};
// {7BEF6DEB-5915-4021-A14F-A9A3ECAD74F3}
inline constexpr InterfaceId IID_ICompanionManager{
    0x7BEF6DEB, 0x5915, 0x4021, {0xA1, 0x4F, 0xA9, 0xA3, 0xEC, 0xAD, 0x74, 0xF3}};
// {40BBCCDA-6217-4AED-A898-4C0477967D81}
inline constexpr InterfaceId IID_ICompanionSink{
    0x40BBCCDA, 0x6217, 0x4AED, {0xA8, 0x98, 0x4C, 0x04, 0x77, 0x96, 0x7D, 0x81}};

// Versions the components themselves use when they ask for an interface: high byte 1,
// then the interface number, then the revision byte.
inline constexpr uint32_t kComponentVersion = 0x01010000;
inline constexpr uint32_t kTessamontManagerVersion = 0x01010000;
inline constexpr uint32_t kCompanionManagerVersion = 0x01020100;
inline constexpr uint32_t kCompanionSinkVersion = 0x01020100;
