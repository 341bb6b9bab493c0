/*
 * Claims the address exclusively, before bind; on Windows SO_REUSEADDR would let another socket
 * share a port in use.
 */
#include "platform/net/ListenAddress.h"

#include "platform/win32/WindowsApi.h"

#include <winsock2.h>

namespace net {

bool ClaimListenAddress(NativeSocket socket) {
    BOOL yes = TRUE;
    return setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                      sizeof yes) == 0;
}

}  // namespace net
