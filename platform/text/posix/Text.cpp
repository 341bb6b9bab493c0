/*
 * Implements the narrow text helpers on top of iconv: conversion between code page 936, UTF-8 and
 * UTF-32, then truncation, comparison and formatting. Each conversion that needs the code page
 * opens its own descriptor, uses it for one character at a time and closes it on return. UTF-8 is
 * decoded and encoded here by hand, without iconv. DecodeCp936 serves both the lenient and the
 * strict direction to Unicode, and DecodeUtf8Char both directions from UTF-8; what differs is
 * whether the caller substitutes or gives up when they report 0 bytes used.
 */
#include "platform/text/Text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One iconv conversion descriptor, closed on scope exit.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (Valid()) iconv_close(m_cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Converts one GBK character (1 or 2 bytes at the front of input) to a code point; returns the
// number of bytes used, 0 when the bytes do not form a valid character.
std::size_t DecodeGbkChar(iconv_t cd, const char* input, std::size_t available, char32_t& out) {
    // The first byte alone decides the length, so input must hold at least one byte.
    std::size_t length = IsLeadByte(static_cast<unsigned char>(input[0])) ? 2 : 1;
    if (length > available) return 0;
    char* in = const_cast<char*>(input);
    std::size_t inLeft = length;
    char32_t buffer[2];
    char* outPtr = reinterpret_cast<char*>(buffer);
    std::size_t outLeft = sizeof(buffer);
    // The descriptor serves the whole text; resetting it keeps a failed character from affecting
    // the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Success means all input used and exactly one code point written: of the 8 bytes in buffer, 4
    // must be left.
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        outLeft != sizeof(buffer) - sizeof(char32_t)) {
        return 0;
    }
    out = buffer[0];
    return length;
}

// Code page 936 -> UTF-32; an invalid byte becomes U+FFFD, or ends the conversion with false
// when strict.
bool DecodeCp936(std::string_view cp936, bool strict, std::u32string& result) {
    result.reserve(cp936.size());
    // The explicit byte order keeps a byte order mark out of the output, where it would be taken
    // for a character.
    IconvHandle cd("UTF-32LE", "CP936");
    std::size_t pos = 0;
    while (pos < cp936.size()) {
        unsigned char byte = static_cast<unsigned char>(cp936[pos]);
        if (byte < 0x80) {  // ASCII is the same in both: skip iconv for speed
            result.push_back(byte);
            ++pos;
            continue;
        }
        char32_t cp = 0;
        // Without a descriptor the text still goes through: ASCII is kept and each other byte
        // counts as invalid.
        std::size_t used = cd.Valid() ? DecodeGbkChar(cd.Get(), cp936.data() + pos, cp936.size() - pos, cp) : 0;
        if (used == 0 && strict) return false;
        if (used == 0) {
            result.push_back(kReplacement);
            // Moves on by one byte even after a lead byte, since the byte behind it may start a
            // good character.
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

// Appends the GBK bytes of one code point; false when GBK has no such character.
bool EncodeGbkChar(const IconvHandle& cd, char32_t cp, std::string& result) {
    // Comes before the descriptor test, so ASCII is written even when iconv_open failed.
    if (cp < 0x80) {
        result.push_back(static_cast<char>(cp));
        return true;
    }
    if (!cd.Valid()) return false;
    char buffer[8];
    char* in = reinterpret_cast<char*>(&cp);
    std::size_t inLeft = sizeof(cp);
    char* out = buffer;
    std::size_t outLeft = sizeof(buffer);
    iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd.Get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return false;
    // What is no longer free was written: a double-byte character leaves 6 of 8, so 2 bytes are
    // appended.
    result.append(buffer, sizeof(buffer) - outLeft);
    return true;
}

// Length of the valid UTF-8 sequence at pos with its code point in cp; 0 when it is not one
// (bad lead or continuation byte, cut short, overlong, surrogate, beyond U+10FFFF).
std::size_t DecodeUtf8Char(std::string_view utf8, std::size_t pos, char32_t& cp) {
    unsigned char lead = static_cast<unsigned char>(utf8[pos]);
    // The count of leading one bits gives the length. Continuation bytes (80 to BF) and leads from
    // F8 up match no pattern and get 0.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // Keeps the payload bits of the lead byte; each continuation byte then adds six more. For
    // length 0 the value means nothing.
    cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    bool valid = length != 0 && pos + length <= utf8.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(utf8[pos + i]);
        valid = (next & 0xC0) == 0x80;
        cp = (cp << 6) | (next & 0x3F);
    }
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // The length test comes first through valid. E0 80 80 has the right shape but decodes to 0,
    // below the 0x800 of length 3, so it is refused.
    valid = valid && cp >= kMinimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    return valid ? length : 0;
}

}  // namespace

std::string FromUtf32(std::u32string_view utf32) {
    std::string result;
    result.reserve(utf32.size() * 2);
    IconvHandle cd("CP936", "UTF-32LE");
    for (char32_t cp : utf32) {
        if (!EncodeGbkChar(cd, cp, result)) result.push_back('?');
    }
    return result;
}

std::string FromUtf8(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    // An invalid UTF-8 byte becomes U+FFFD on the way and leaves as '?', since the code page lacks
    // that character.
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
            // One byte at a time: a character cut short to E4 B8 yields two U+FFFD, one for each
            // byte.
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
        // Surrogates and values past U+10FFFF have no valid UTF-8 form.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        if (cp < 0x80) {
            result.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // Five bits and six: U+00E9 becomes C3 A9.
            result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Three bits, then six in each of three bytes: U+1F600 becomes F0 9F 98 80.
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
    // Whatever was decoded before the bad byte is discarded with utf32.
    if (!DecodeCp936(cp936, true, utf32)) return std::nullopt;
    return Utf32ToUtf8(utf32);
}

std::optional<std::string> FromUtf8Strict(std::string_view utf8) {
    std::string result;
    result.reserve(utf8.size());
    IconvHandle cd("CP936", "UTF-32LE");
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        std::size_t length = DecodeUtf8Char(utf8, pos, cp);
        // Checks the UTF-8 first, so cp is encoded only when it holds a real code point.
        if (length == 0 || !EncodeGbkChar(cd, cp, result)) return std::nullopt;
        pos += length;
    }
    return result;
}

bool IsAscii(std::string_view text) {
    // Empty text passes, so the ASCII shortcuts return it without opening a descriptor.
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string TruncateCp936(std::string_view cp936, std::size_t maxBytes) {
    std::size_t pos = 0;
    while (pos < cp936.size()) {
        // Walks from the start because a byte's value alone does not tell lead from trail. A lone
        // lead byte at the end counts as one.
        std::size_t length = (IsLeadByte(static_cast<unsigned char>(cp936[pos])) && pos + 1 < cp936.size()) ? 2 : 1;
        if (pos + length > maxBytes) break;
        pos += length;
    }
    return std::string(cp936.substr(0, pos));
}

int CompareNoCase(std::string_view a, std::string_view b) {
    // Moves A to Z onto a to z, 65 to 97, independent of the locale; other bytes pass unchanged.
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
    std::size_t i = 0;
    bool trailA = false, trailB = false;
    for (; i < a.size() && i < b.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        unsigned char fa = trailA ? ca : fold(ca);
        unsigned char fb = trailB ? cb : fold(cb);
        // Bytes are compared unsigned, so double-byte characters sort after ASCII.
        if (fa != fb) return fa < fb ? -1 : 1;
        // After a trail byte the flag drops, even if that byte lies in the lead range. In 81 81 41
        // the 41 is therefore a letter again and folds.
        trailA = !trailA && IsLeadByte(ca);
        trailB = !trailB && IsLeadByte(cb);
    }
    if (a.size() == b.size()) return 0;
    // All shared bytes matched, so the shorter text sorts first: "ab" before "ABC".
    return a.size() < b.size() ? -1 : 1;
}

std::string FormatV(const char* fmt, va_list args) {
    va_list copy;
    // args may be needed twice, and a va_list cannot be read again once vsnprintf has gone through
    // it.
    va_copy(copy, args);
    char small[256];
    int needed = std::vsnprintf(small, sizeof(small), fmt, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    // Strictly less, because needed excludes the terminator: at 256 the small buffer holds only
    // 255 characters and the text is cut.
    if (static_cast<std::size_t>(needed) < sizeof(small)) return std::string(small, static_cast<std::size_t>(needed));
    // The exact size is known now, so the second pass cannot be cut short; the extra byte is for
    // the terminator.
    std::string result(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), fmt, args);
    result.resize(static_cast<std::size_t>(needed));
    return result;
}

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string result = FormatV(fmt, args);
    // FormatV may have advanced args, so nothing but va_end may follow.
    va_end(args);
    return result;
}

}  // namespace text
