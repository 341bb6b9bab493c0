#pragma once

#include <cstdint>

namespace ipc {

// A window message as it travels between processes.
struct Message {
    uint32_t msg;
    uint64_t wParam;
    int64_t lParam;
};

}  // namespace ipc
