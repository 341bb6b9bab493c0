#include "platform/net/curl/FinalHeadWatch.h"

namespace net::detail {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

bool IsFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

FinalHeadWatch::Line FinalHeadWatch::OnLine(CURL* easy, std::string_view line) {
    if (StartsWithNoCase(line, "http/")) {
        m_locationSeen = false;  // a new response begins (after an interim one or a redirect)
        return Line::inside;
    }
    if (StartsWithNoCase(line, "location:")) {
        m_locationSeen = true;
        return Line::inside;
    }
    if (line != "\r\n" && line != "\n") return Line::inside;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return Line::inside;  // interim answer (or a proxy's): the real one follows
    if (m_locationSeen && IsFollowedRedirect(status)) return Line::redirectFollowed;
    return Line::finalHeadEnded;
}

}  // namespace net::detail
