/*
 * Percent-escapes blanks, control characters and bytes from 0x7F up, and copies the rest
 * unchanged.
 */
#include "platform/net/curl/UrlText.h"

#include "platform/net/AddressText.h"

namespace net {

namespace {

// '%' itself passes, so text already escaped is not escaped twice.
bool NeedsEscape(unsigned char c) { return c <= 0x20 || c >= 0x7F; }

}  // namespace

std::string EscapeAddressBytes(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Read as unsigned, 0xB0 gives indexes 11 and 0, hence "%B0"; a negative char would index
    // outside hex.
    for (unsigned char c : text) {
        if (NeedsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace detail {

std::string EscapeUnsafeUrlBytes(const std::string& url) { return EscapeAddressBytes(url); }

}  // namespace detail

}  // namespace net
