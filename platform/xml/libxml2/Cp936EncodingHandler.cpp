#include "platform/xml/libxml2/Cp936EncodingHandler.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/Text.h"

namespace xml {
namespace {

// libxml2's converter results: bytes produced on success, -2 for input that is no text.
constexpr int kConversionFailed = -2;

// Length of the UTF-8 sequence its lead byte announces; 0 for a byte that cannot lead one.
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 0;
}

using ByteCount = std::size_t (*)(unsigned char lead);
using Converter = std::optional<std::string> (*)(std::string_view text);

// One direction of the conversion: how long a character is from its first byte, how long its
// converted form may be at most, and the strict converter of the text piece.
struct Direction {
    ByteCount charLength;
    ByteCount maxConvertedLength;
    Converter convert;
};

// The end of the run of whole characters from begin whose converted form surely fits in room
// bytes; a character cut off at the end of the input is left for the next call.
std::size_t RunEnd(const Direction& direction, const unsigned char* in, std::size_t begin, std::size_t inSize,
                   std::size_t room) {
    std::size_t end = begin;
    std::size_t needed = 0;
    while (end < inSize) {
        std::size_t length = direction.charLength(in[end]);
        needed += direction.maxConvertedLength(in[end]);
        if (length == 0 || end + length > inSize || needed > room) break;
        end += length;
    }
    return end;
}

// Converts [read, end) one character at a time up to the first that is no text, so libxml2 is told
// exactly where it is; returns the end of what was converted.
std::size_t ConvertUpToTheFault(const Direction& direction, const unsigned char* in, std::size_t read, std::size_t end,
                                unsigned char* out, std::size_t& written) {
    while (read < end) {
        std::size_t length = direction.charLength(in[read]);
        auto converted = direction.convert(std::string_view(reinterpret_cast<const char*>(in + read), length));
        if (!converted) break;
        std::memcpy(out + written, converted->data(), converted->size());
        written += converted->size();
        read += length;
    }
    return read;
}

// Converts whole characters from in to out until either runs out, a run at a time (one call of
// the converter per run, not per character). libxml2 calls again with more input and room; the
// bytes consumed and produced go back through inLength and outLength.
int ConvertCharacters(const Direction& direction, unsigned char* out, int* outLength, const unsigned char* in,
                      int* inLength) {
    const std::size_t inSize = static_cast<std::size_t>(*inLength);
    const std::size_t outSize = static_cast<std::size_t>(*outLength);
    std::size_t read = 0;
    std::size_t written = 0;
    bool failed = false;
    while (read < inSize) {
        std::size_t end = RunEnd(direction, in, read, inSize, outSize - written);
        if (end == read) {
            // Nothing whole fits: a byte that starts no character fails, anything else waits.
            failed = direction.charLength(in[read]) == 0;
            break;
        }
        auto converted = direction.convert(std::string_view(reinterpret_cast<const char*>(in + read), end - read));
        if (!converted) {
            read = ConvertUpToTheFault(direction, in, read, end, out, written);
            failed = true;
            break;
        }
        std::memcpy(out + written, converted->data(), converted->size());
        written += converted->size();
        read = end;
    }
    *inLength = static_cast<int>(read);
    *outLength = static_cast<int>(written);
    return failed ? kConversionFailed : static_cast<int>(written);
}

std::size_t Cp936CharLength(unsigned char lead) { return text::IsLeadByte(lead) ? 2 : 1; }

// ASCII stays one byte; any other character of code page 936 (the euro sign at 0x80 too) becomes
// at most three UTF-8 bytes.
std::size_t MaxUtf8Length(unsigned char lead) { return lead < 0x80 ? 1 : 3; }

// A character of code page 936 takes at most two bytes.
std::size_t MaxCp936Length(unsigned char lead) { return lead < 0x80 ? 1 : 2; }

constexpr Direction kCp936ToUtf8{Cp936CharLength, MaxUtf8Length, text::ToUtf8Strict};
constexpr Direction kUtf8ToCp936{Utf8SequenceLength, MaxCp936Length, text::FromUtf8Strict};

int Cp936ToUtf8(unsigned char* out, int* outLength, const unsigned char* in, int* inLength) {
    return ConvertCharacters(kCp936ToUtf8, out, outLength, in, inLength);
}

int Utf8ToCp936(unsigned char* out, int* outLength, const unsigned char* in, int* inLength) {
    return ConvertCharacters(kUtf8ToCp936, out, outLength, in, inLength);
}

}  // namespace

void Cp936EncodingHandler::RegisterOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlNewCharEncodingHandler("GBK", Cp936ToUtf8, Utf8ToCp936);
        for (const char* alias : {"GB2312", "CP936", "WINDOWS-936"}) xmlAddEncodingAlias("GBK", alias);
    });
}

}  // namespace xml
