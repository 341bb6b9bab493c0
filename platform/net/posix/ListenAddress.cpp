/*
 * Sets SO_REUSEADDR, which must precede bind, so connections in TIME_WAIT don't block it.
 */
#include "platform/net/ListenAddress.h"

#include <sys/socket.h>

namespace net {

bool ClaimListenAddress(NativeSocket socket) {
    int yes = 1;
    return setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0;
}

}  // namespace net
