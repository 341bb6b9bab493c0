#pragma once

#include <string>

namespace net {

// Time-outs of one synchronous request, in milliseconds.
//   resolveMs + connectMs  bound name resolution and the connection together;
//   sendMs                 bounds the time the request may take to go out;
//   receiveMs              bounds every wait for the answer: no byte for that long fails the request.
// There is deliberately no limit on the whole transfer: a slow but live answer is never cut off.
struct Timeouts {
    int resolveMs;
    int connectMs;
    int sendMs;
    int receiveMs;
};

struct HttpResponse {
    long status;
    std::string body;
};

// GET over http or https (no other scheme, redirects included), without any cache.
// Any HTTP status is a result; only failures to get an answer throw net::NetworkException.
// agent names the program in the request (empty: no agent header); extraCaFile as in SessionOptions.
HttpResponse HttpGet(const std::string& url, const Timeouts& timeouts, const std::string& agent = {},
                     const std::string& extraCaFile = {});

}  // namespace net
