#pragma once
// Tells, line by line, when the head of the response a transfer delivers has ended: interim
// answers (1xx, a proxy's) and redirects libcurl follows come before it and carry no body of ours.
#include <curl/curl.h>

#include <string_view>

namespace net::detail {

class FinalHeadWatch {
public:
    enum class Line {
        inside,            // a line of a head, or the end of an interim one
        redirectFollowed,  // the end of a redirect's head: another request follows
        finalHeadEnded,    // the end of the head of the response whose body follows
    };

    // One header line as libcurl delivers it (with its line break).
    Line OnLine(CURL* easy, std::string_view line);

private:
    bool m_locationSeen = false;
};

}  // namespace net::detail
