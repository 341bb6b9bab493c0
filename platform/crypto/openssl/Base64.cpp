/*
 * Converts between bytes and padded Base64 text with OpenSSL's block coder. Decoding trims the
 * blanks at both ends, checks the form of what is left and counts its padding, and only then calls
 * the library, whose output is shortened by that count.
 */
#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

namespace crypto {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The library's block decoder accepts blanks and stray padding inside the text; the texts
// here are keys and signatures, where anything but the exact form is a fault.
std::size_t PaddingOf(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::string_view::npos;
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    // A '=' before the counted padding fails the alphabet test: "A===" counts as padding 2, and
    // the loop then meets the '=' at index 1.
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!IsAlphabet(text[i])) return std::string_view::npos;
    return padding;
}

}  // namespace

std::string Base64Encode(const void* data, std::size_t size) {
    // Each started group of three bytes gives four characters, and EVP_EncodeBlock adds a NUL: 4
    // bytes need 4 * 2 + 1 = 9. The resize below drops the NUL.
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        static_cast<const unsigned char*>(data), int(size));
    text.resize(std::size_t(written));
    return text;
}

std::optional<std::vector<unsigned char>> Base64Decode(std::string_view text) {
    text = Trimmed(text);
    const std::size_t padding = PaddingOf(text);
    if (padding == std::string_view::npos) return std::nullopt;
    std::vector<unsigned char> bytes(text.size() / 4 * 3);
    const int decoded =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (decoded < 0 || std::size_t(decoded) != bytes.size() || padding > bytes.size()) return std::nullopt;
    // The library decodes padding as zero bytes: "TQ==" gives 3 bytes, and taking off its padding
    // of 2 leaves the single real one.
    bytes.resize(bytes.size() - padding);
    return bytes;
}

}  // namespace crypto
