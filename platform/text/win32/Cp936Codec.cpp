#include "platform/text/Cp936Codec.h"

#include "platform/text/Text.h"
#include "platform/win32/WindowsApi.h"

namespace text {

namespace {
constexpr UINT kCodePage936 = 936;
}

// The system's conversion keeps no state between calls.
struct Cp936Codec::Converters {};

Cp936Codec::Cp936Codec() = default;
Cp936Codec::~Cp936Codec() = default;

std::size_t Cp936Codec::DecodeChar(const char* input, std::size_t available, char32_t& out) {
    std::size_t length = IsLeadByte(static_cast<unsigned char>(input[0])) ? 2 : 1;
    if (length > available) return 0;
    wchar_t wide[2];
    int written = MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, input, static_cast<int>(length), wide, 2);
    if (written != 1) return 0;  // every character of the code page lies in the basic plane
    out = wide[0];
    return length;
}

// WC_NO_BEST_FIT_CHARS keeps look-alikes out; the default character marks a code point the table
// lacks. One-way mappings that remain (U+F8F5 is written as 0xFF) are refused by Text.cpp.
bool Cp936Codec::EncodeChar(char32_t codePoint, std::string& out) {
    if (codePoint > 0xFFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    wchar_t wide = static_cast<wchar_t>(codePoint);
    char bytes[4];
    BOOL usedDefault = FALSE;
    int written =
        WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof(bytes), nullptr, &usedDefault);
    if (written <= 0 || usedDefault) return false;
    out.append(bytes, static_cast<std::size_t>(written));
    return true;
}

}  // namespace text
