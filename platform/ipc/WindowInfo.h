#pragma once

#include <string>

namespace ipc {

// One top-level window as the registry describes it.
struct WindowInfo {
    int pid = 0;  // the owning process
    std::string className;
    std::string titleUtf8;
    bool visible = false;
    // Where its messages are delivered: a socket path on POSIX, the window handle's number
    // (decimal) on Windows. Only the registry reads it.
    std::string endpoint;
};

}  // namespace ipc
