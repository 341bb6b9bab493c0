#pragma once
// Resources by number: the program registers its embedded pictures once at start-up,
// the window code loads them by id. The registry copies the bytes, is shared by the
// whole process and may be used from any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Icon.h"

namespace gfx {

// Numbers as the resource types are numbered by the system's resource compiler.
enum class ResourceType : int {
    bitmap = 2,   // a BMP file
    dialog = 5,   // a dialog template, bytes owned by the window code
    rcdata = 10,  // anything else
    icon = 14,    // an ICO file
};

// Registers (or replaces) the bytes of resource `id` of `type`.
void RegisterResource(int id, ResourceType type, std::span<const uint8_t> bytes);
// The registered bytes, or nullopt.
std::optional<std::vector<uint8_t>> LookUpResource(int id, ResourceType type);

std::optional<Bitmap> LoadBitmapResource(int id);
std::optional<Icon> LoadIconResource(int id);

}  // namespace gfx
