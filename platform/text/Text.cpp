#include "platform/text/Text.h"

#include "platform/text/Cp936Codec.h"

#include <cstdio>

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The systems' tables hold pairs that go one way only: glibc writes the tag characters
// (U+E0000..U+E007F) as no bytes at all, Windows writes U+F8F5 as the byte 0xFF, which reads back
// as no character. A character counts only where the character and its bytes convert into each
// other both ways, so a name is the same name after any conversion, on every system.
bool ReadsBackAs(Cp936Codec& codec, std::string_view bytes, char32_t cp) {
    char32_t readBack = 0;
    return !bytes.empty() && codec.DecodeChar(bytes.data(), bytes.size(), readBack) == bytes.size() && readBack == cp;
}

bool WritesBackAs(Cp936Codec& codec, char32_t cp, std::string_view bytes) {
    std::string written;
    return cp >= 0x80 && codec.EncodeChar(cp, written) && written == bytes;
}

// Length of the code page 936 character at the front of input with its code point in cp; 0 when
// the bytes are no character.
std::size_t DecodeGbkChar(Cp936Codec& codec, std::string_view input, char32_t& cp) {
    const std::size_t used = codec.DecodeChar(input.data(), input.size(), cp);
    return used != 0 && WritesBackAs(codec, cp, input.substr(0, used)) ? used : 0;
}

// Code page 936 -> UTF-32; an invalid byte becomes U+FFFD, or ends the conversion with false
// when strict.
bool DecodeCp936(std::string_view cp936, bool strict, std::u32string& result) {
    result.reserve(cp936.size());
    Cp936Codec codec;
    std::size_t pos = 0;
    while (pos < cp936.size()) {
        unsigned char byte = static_cast<unsigned char>(cp936[pos]);
        if (byte < 0x80) {  // ASCII is the same in both: no need to ask the code page
            result.push_back(byte);
            ++pos;
            continue;
        }
        char32_t cp = 0;
        std::size_t used = DecodeGbkChar(codec, cp936.substr(pos), cp);
        if (used == 0 && strict) return false;
        if (used == 0) {
            result.push_back(kReplacement);
            ++pos;
        } else {
            result.push_back(cp);
            pos += used;
        }
    }
    return true;
}

}  // namespace

std::u32string ToUtf32(std::string_view cp936) {
    std::u32string result;
    DecodeCp936(cp936, false, result);
    return result;
}

// ASCII is the same in all three forms: thousands of names at each start need no converter.
std::string ToUtf8(std::string_view cp936) {
    if (IsAscii(cp936)) return std::string(cp936);
    return Utf32ToUtf8(ToUtf32(cp936));
}

namespace {

// Appends the code page bytes of one code point; false (nothing appended) when code page 936 has
// no such character.
bool EncodeGbkChar(Cp936Codec& codec, char32_t cp, std::string& result) {
    if (cp < 0x80) {
        result.push_back(static_cast<char>(cp));
        return true;
    }
    const std::size_t start = result.size();
    if (codec.EncodeChar(cp, result) && ReadsBackAs(codec, std::string_view(result).substr(start), cp)) return true;
    result.resize(start);
    return false;
}

// Length of the valid UTF-8 sequence at pos with its code point in cp; 0 when it is not one
// (bad lead or continuation byte, cut short, overlong, surrogate, beyond U+10FFFF).
std::size_t DecodeUtf8Char(std::string_view utf8, std::size_t pos, char32_t& cp) {
    unsigned char lead = static_cast<unsigned char>(utf8[pos]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    // Checked before the loop, which would otherwise read past the end of a sequence that is cut
    // short.
    bool valid = length != 0 && pos + length <= utf8.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(utf8[pos + i]);
        valid = (next & 0xC0) == 0x80;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. C0 80 decodes to 0, below the
    // 0x80 of length 2, and is refused as overlong.
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && cp >= kMinimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    return valid ? length : 0;
}

}  // namespace

std::string FromUtf32(std::u32string_view utf32) {
    std::string result;
    // A code page character takes at most two bytes, so the string need not grow.
    result.reserve(utf32.size() * 2);
    Cp936Codec codec;
    for (char32_t cp : utf32) {
        if (!EncodeGbkChar(codec, cp, result)) result.push_back('?');
    }
    return result;
}

std::string FromUtf8(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return FromUtf32(Utf8ToUtf32(utf8));
}

std::u32string Utf8ToUtf32(std::string_view utf8) {
    std::u32string result;
    result.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        std::size_t length = DecodeUtf8Char(utf8, pos, cp);
        if (length == 0) {
            result.push_back(kReplacement);
            ++pos;
            continue;
        }
        result.push_back(cp);
        pos += length;
    }
    return result;
}

std::string Utf32ToUtf8(std::u32string_view utf32) {
    std::string result;
    result.reserve(utf32.size());
    for (char32_t cp : utf32) {
        // Replaced before encoding, so the output is valid UTF-8 whatever the input holds.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        if (cp < 0x80) {
            result.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Four, six and six bits: U+4E2D becomes E4 B8 AD.
            result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return result;
}

std::optional<std::string> ToUtf8Strict(std::string_view cp936) {
    std::u32string utf32;
    if (!DecodeCp936(cp936, true, utf32)) return std::nullopt;
    return Utf32ToUtf8(utf32);
}

std::optional<std::string> FromUtf8Strict(std::string_view utf8) {
    std::string result;
    result.reserve(utf8.size());
    Cp936Codec codec;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        std::size_t length = DecodeUtf8Char(utf8, pos, cp);
        // The partly built result is dropped on failure; a caller sees the whole name or nothing.
        if (length == 0 || !EncodeGbkChar(codec, cp, result)) return std::nullopt;
        pos += length;
    }
    return result;
}

std::optional<std::u16string> ToUtf16Strict(std::string_view cp936) {
    std::u32string utf32;
    if (!DecodeCp936(cp936, true, utf32)) return std::nullopt;
    std::u16string result;
    result.reserve(utf32.size());
    for (char32_t cp : utf32) {
        if (cp < 0x10000) {
            result.push_back(static_cast<char16_t>(cp));
        } else {
            result.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return result;
}

std::optional<std::string> FromUtf16Strict(std::u16string_view utf16) {
    std::string result;
    result.reserve(utf16.size() * 2);
    Cp936Codec codec;
    for (std::size_t pos = 0; pos < utf16.size(); ++pos) {
        char32_t cp = utf16[pos];
        const bool lead = cp >= 0xD800 && cp <= 0xDBFF;
        const bool pairs = lead && pos + 1 < utf16.size() && utf16[pos + 1] >= 0xDC00 && utf16[pos + 1] <= 0xDFFF;
        if (pairs) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++pos] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        if (!EncodeGbkChar(codec, cp, result)) return std::nullopt;
    }
    return result;
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string TruncateCp936(std::string_view cp936, std::size_t maxBytes) {
    std::size_t pos = 0;
    while (pos < cp936.size()) {
        // A lead byte with nothing after it counts as one byte. With maxBytes 3 and two
        // double-byte characters, the second would end at 4, so 2 bytes are kept.
        std::size_t length = (IsLeadByte(static_cast<unsigned char>(cp936[pos])) && pos + 1 < cp936.size()) ? 2 : 1;
        if (pos + length > maxBytes) break;
        pos += length;
    }
    return std::string(cp936.substr(0, pos));
}

int CompareNoCase(std::string_view a, std::string_view b) {
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
    std::size_t i = 0;
    bool trailA = false, trailB = false;
    for (; i < a.size() && i < b.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        // A trail byte is compared as it is: 81 41 and 81 61 are different characters, though 41
        // and 61 alone are A and a.
        unsigned char fa = trailA ? ca : fold(ca);
        unsigned char fb = trailB ? cb : fold(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        // A byte in the lead range opens a character only if it is not itself a trail byte, hence
        // the test of the old flag first.
        trailA = !trailA && IsLeadByte(ca);
        trailB = !trailB && IsLeadByte(cb);
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string FormatV(const char* fmt, va_list args) {
    va_list copy;
    // The first vsnprintf uses up the list it is given; the copy keeps args fresh for a second
    // pass.
    va_copy(copy, args);
    char small[256];
    int needed = std::vsnprintf(small, sizeof(small), fmt, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    // The count leaves out the terminator, so 255 characters still fit here and 256 take the
    // second pass.
    if (static_cast<std::size_t>(needed) < sizeof(small)) return std::string(small, static_cast<std::size_t>(needed));
    // One byte more for the terminator vsnprintf writes; the resize below takes it off again.
    std::string result(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), fmt, args);
    result.resize(static_cast<std::size_t>(needed));
    return result;
}

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string result = FormatV(fmt, args);
    va_end(args);
    return result;
}

}  // namespace text
