#pragma once
// The one code-page primitive each OS supplies: a single code page 936 character to a code point
// and back, exactly or not at all. Everything else about text (UTF-8, replacement characters,
// the ASCII fast paths) is the same on every OS and lives in Text.cpp.
#include <cstddef>
#include <memory>
#include <string>

namespace text {

class Cp936Codec {
public:
    Cp936Codec();
    ~Cp936Codec();
    Cp936Codec(const Cp936Codec&) = delete;
    Cp936Codec& operator=(const Cp936Codec&) = delete;

    // Decodes the character at the front of input (one byte, or two after a lead byte) into out;
    // returns the number of bytes used, 0 when they form no character of the code page.
    std::size_t DecodeChar(const char* input, std::size_t available, char32_t& out);

    // Appends the code page bytes of a code point beyond ASCII; false (nothing appended) when the
    // code page has no character that reads back as the same code point.
    bool EncodeChar(char32_t codePoint, std::string& out);

private:
    struct Converters;  // the OS's conversion state, opened on first use
    std::unique_ptr<Converters> m_converters;
};

}  // namespace text
