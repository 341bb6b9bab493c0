#pragma once
// Code page 936 text to and from the system's UTF-16 (wchar_t) for the Windows backends, by the
// text piece's strict forms: every name handed to the system or taken from it follows the one
// rule of Text.cpp (a character counts only when it converts both ways), not the system's own
// conversion with its look-alikes and one-way mappings.
#ifndef _WIN32
#error "platform/win32/WideText.h is for the Windows backends only"
#endif

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/Text.h"

namespace text {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 code units");

inline std::optional<std::wstring> ToWideStrict(std::string_view cp936) {
    const std::optional<std::u16string> utf16 = ToUtf16Strict(cp936);
    if (!utf16) return std::nullopt;
    return std::wstring(utf16->begin(), utf16->end());
}

inline std::optional<std::string> FromWideStrict(std::wstring_view wide) {
    return FromUtf16Strict(std::u16string(wide.begin(), wide.end()));
}

}  // namespace text
