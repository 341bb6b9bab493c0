#include "platform/net/curl/UrlText.h"

namespace net::detail {

namespace {

bool NeedsEscape(unsigned char c)
{
    return c <= 0x20 || c >= 0x7F;
}

}  // namespace

std::string EscapeUnsafeUrlBytes(const std::string& url)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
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

}  // namespace net::detail
