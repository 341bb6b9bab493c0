/*
 * Converts single code page 936 characters through iconv, with one descriptor for each direction
 * that is kept for the codec's lifetime once opened. Both directions go through ConvertWhole,
 * which treats an unopened descriptor, an iconv error and leftover input alike, as no conversion.
 */
#include "platform/text/Cp936Codec.h"

#include "platform/text/Text.h"

#include <iconv.h>

#include <optional>

namespace text {
namespace {

// One iconv conversion descriptor, closed on scope exit.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (Valid()) iconv_close(m_cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of input or nothing; returns the bytes written to output, or nullopt.
    std::optional<std::size_t> ConvertWhole(const char* input, std::size_t length, char* output,
                                            std::size_t capacity) const {
        if (!Valid()) return std::nullopt;
        char* in = const_cast<char*>(input);
        std::size_t inLeft = length;
        char* out = output;
        std::size_t outLeft = capacity;
        // Returns the descriptor to its initial state, so a character that failed earlier cannot
        // affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
            return std::nullopt;
        }
        return capacity - outLeft;
    }

private:
    iconv_t m_cd;
};

}  // namespace

// Each direction is opened when first needed: most conversions go one way only.
struct Cp936Codec::Converters {
    std::optional<IconvHandle> decoder;
    std::optional<IconvHandle> encoder;
};

Cp936Codec::Cp936Codec() : m_converters(std::make_unique<Converters>()) {}
Cp936Codec::~Cp936Codec() = default;

std::size_t Cp936Codec::DecodeChar(const char* input, std::size_t available, char32_t& out) {
    // Reads the first byte unchecked: available must be at least 1.
    std::size_t length = IsLeadByte(static_cast<unsigned char>(input[0])) ? 2 : 1;
    if (length > available) return 0;
    // Naming the byte order keeps iconv from writing a byte order mark, which would take the place
    // of the character.
    if (!m_converters->decoder) m_converters->decoder.emplace("UTF-32LE", "CP936");
    char32_t buffer[2];
    auto written = m_converters->decoder->ConvertWhole(input, length, reinterpret_cast<char*>(buffer), sizeof(buffer));
    // The buffer has room for two code points, but only exactly one, 4 bytes, is accepted; out
    // stays untouched otherwise.
    if (!written || *written != sizeof(char32_t)) return 0;
    out = buffer[0];
    return length;
}

bool Cp936Codec::EncodeChar(char32_t codePoint, std::string& out) {
    // A failed open still fills the optional, so it is not tried again and each conversion reports
    // failure.
    if (!m_converters->encoder) m_converters->encoder.emplace("CP936", "UTF-32LE");
    char buffer[8];
    auto written = m_converters->encoder->ConvertWhole(reinterpret_cast<const char*>(&codePoint), sizeof(codePoint),
                                                       buffer, sizeof(buffer));
    if (!written) return false;
    out.append(buffer, *written);
    return true;
}

}  // namespace text
