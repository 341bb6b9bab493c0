#pragma once
// Narrow text in this system is code page 936 (GBK). These helpers convert it to and from
// the Unicode forms that fonts, XML and window titles need, and format narrow strings.
#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// Code page 936 -> UTF-8. Bytes that are not valid GBK become U+FFFD; never throws on bad input.
std::string ToUtf8(std::string_view cp936);

// UTF-8 -> code page 936. Characters GBK cannot hold (and invalid UTF-8) become '?'.
std::string FromUtf8(std::string_view utf8);

// Code page 936 -> UTF-32 (invalid bytes -> U+FFFD).
std::u32string ToUtf32(std::string_view cp936);

// UTF-32 -> code page 936 (unmappable -> '?').
std::string FromUtf32(std::u32string_view utf32);

// UTF-8 <-> UTF-32 without going through GBK (invalid UTF-8 -> U+FFFD).
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view utf32);

// Strict conversions for names that must stay the same name on both sides: nullopt where the
// lenient forms above would put in a replacement (bytes that are not valid GBK, invalid UTF-8,
// a character GBK cannot hold).
std::optional<std::string> ToUtf8Strict(std::string_view cp936);
std::optional<std::string> FromUtf8Strict(std::string_view utf8);

// The same for UTF-16, the form Windows keeps names in (a surrogate without its partner is no text).
std::optional<std::u16string> ToUtf16Strict(std::string_view cp936);
std::optional<std::string> FromUtf16Strict(std::u16string_view utf16);

// True when every byte is below 0x80: the same text in code page 936 and in UTF-8.
bool IsAscii(std::string_view text);

// True when the byte starts a double-byte GBK character (0x81..0xFE).
inline bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// The longest prefix of at most maxBytes bytes that does not end inside a double-byte character.
std::string TruncateCp936(std::string_view cp936, std::size_t maxBytes);

// Letter-case-insensitive comparison of narrow text: only ASCII letters fold, and the trail byte
// of a double-byte character is never folded (GBK trail bytes include the ASCII letter range).
// Result <0, 0, >0 like strcmp.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

// printf-style formatting into a narrow string (any length), with the ISO conversions (%zu, %lld)
// on every OS: mingw's C++ runtime formats with its own printf, which GCC checks as gnu_printf.
#if defined(__MINGW32__)
#define QUILLARN_PRINTF_LIKE(formatIndex, firstArgument) \
    __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define QUILLARN_PRINTF_LIKE(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif
std::string Format(const char* fmt, ...) QUILLARN_PRINTF_LIKE(1, 2);
std::string FormatV(const char* fmt, va_list args) QUILLARN_PRINTF_LIKE(1, 0);

}  // namespace text
