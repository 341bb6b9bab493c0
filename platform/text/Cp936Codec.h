#pragma once
// The one code-page primitive each OS supplies: a single code page 936 character to a code point
// and back, as the system's table has it. Everything else about text (UTF-8, replacement
// characters, the ASCII fast paths, and that a character counts only when it converts both ways)
// is the same on every OS and lives in Text.cpp.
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

    // Appends the code page bytes the system's table gives for a code point beyond ASCII; false
    // when it gives none. The table may give no bytes at all, or bytes that read back as another
    // character or none: Text.cpp checks the way back.
    bool EncodeChar(char32_t codePoint, std::string& out);

private:
    struct Converters;  // the OS's conversion state, opened on first use
    std::unique_ptr<Converters> m_converters;
};

}  // namespace text
