#pragma once

#include <string>

namespace ipc {

// One registered top-level window as the registry describes it.
struct WindowInfo {
    int pid = 0;
    std::string className;
    std::string titleUtf8;
    bool visible = false;
    std::string endpoint;  // where its messages are delivered (a socket path)
};

}  // namespace ipc
