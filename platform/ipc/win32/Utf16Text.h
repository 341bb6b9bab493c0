#pragma once
// Window classes and titles are UTF-8 inside this system and UTF-16 in the window system.
#include <optional>
#include <string>
#include <string_view>

namespace ipc::detail {

// strict: nullopt for text that is not valid UTF-8 (a class name must be found as it was given);
// otherwise invalid bytes become U+FFFD (a title is only shown).
std::optional<std::wstring> WideFromUtf8(std::string_view text, bool strict);

// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace ipc::detail
