#pragma once
// Conversions of the theme file's attribute and text values into level fields.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace levels {

// Decimal integer with an optional sign and blanks around it; nullopt for anything else,
// out-of-range values included.
std::optional<int64_t> ParseInt64(std::string_view text);
std::optional<int32_t> ParseInt32(std::string_view text);

// The element text as a level name: code page 936, blanks around it dropped, at most
// maxBytes bytes and never ending inside a double-byte character.
std::string LevelNameFromUtf8(std::string_view utf8, size_t maxBytes);

}  // namespace levels
