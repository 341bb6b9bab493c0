#pragma once
// The one socket option a listening server of ours needs, for whatever socket its HTTP library made.
#include <cstdint>

namespace net {

// A socket as the OS knows it (a descriptor on POSIX, a SOCKET on Windows), carried as a number.
using NativeSocket = std::uintptr_t;

// Lets the socket bind the address a previous server left a moment ago, while a port another
// socket listens on stays an error: SO_REUSEADDR on POSIX; on Windows, where SO_REUSEADDR would let
// a second server take the port, SO_EXCLUSIVEADDRUSE. False when the option could not be set.
bool ClaimListenAddress(NativeSocket socket);

}  // namespace net
