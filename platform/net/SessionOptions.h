#pragma once

#include <string>

namespace net {

struct SessionOptions {
    int connectTimeoutMs = 30000;  // name resolution and connection together
    int receiveTimeoutMs = 30000;  // a read fails when no byte arrived for that long
    // One more certificate authority (PEM file) trusted for https beside the system's own
    // store; empty: the system's store alone. Certificates and host names are always checked.
    // On Windows (Schannel) the file replaces the system's store instead of joining it.
    std::string extraCaFile;
};

}  // namespace net
