/*
 * Completes a configured site address with a default scheme and a closing slash, leaving its
 * letter case alone.
 */
#include "updater/settings/SiteUrl.h"

#include <cctype>

namespace SiteUrl {

namespace {

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then "://".
bool StartsWithScheme(const std::string& value) {
    const std::size_t end = value.find("://");
    if (end == std::string::npos || end == 0 || !std::isalpha(static_cast<unsigned char>(value[0]))) return false;
    for (std::size_t i = 1; i < end; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace

std::string Normalize(std::string value) {
    if (!StartsWithScheme(value)) value.insert(0, "http://");
    if (value.back() != '/') value += '/';
    return value;
}

}  // namespace SiteUrl
