#pragma once
// Reading and writing the picture files the program embeds and saves:
// BMP (24-bit, 32-bit and 8/4/1-bit paletted; bottom-up and top-down) and ICO
// (images of 8-bit paletted or 32-bit colour with alpha, several sizes).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Icon.h"

namespace gfx {

// Null for anything that is not a well-formed picture of a supported kind.
std::optional<Bitmap> ReadBmp(std::span<const uint8_t> bytes);
std::optional<Icon> ReadIco(std::span<const uint8_t> bytes);

// A 24-bit bottom-up BMP file.
std::vector<uint8_t> WriteBmp(const Bitmap& bitmap);
// An ICO file; 8-bit images are written with a palette built from their colours
// (at most 256 distinct colours, else the image is written as 32-bit).
std::vector<uint8_t> WriteIco(const Icon& icon);

// Writes the bytes to `path` (replacing it); false on any failure.
bool SaveFile(const std::string& path, std::span<const uint8_t> bytes);
bool SaveBmp(const Bitmap& bitmap, const std::string& path);

}  // namespace gfx
