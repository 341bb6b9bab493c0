#pragma once

namespace net {

struct SessionOptions
{
    int connectTimeoutMs = 30000;  // name resolution and connection together
    int receiveTimeoutMs = 30000;  // a read fails when no byte arrived for that long
};

}  // namespace net
