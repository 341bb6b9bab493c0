#include "platform/thread/ThreadEnd.h"

#include <utility>
#include <vector>

#include "platform/win32/WindowsApi.h"

namespace thread {

namespace {

using PendingCalls = std::vector<std::pair<ThreadEnd::Callback, void*>>;

// The system calls this for every thread that ends with a value in the slot, handing the value over.
void WINAPI RunPendingCalls(void* value) {
    auto* pending = static_cast<PendingCalls*>(value);
    for (auto& [callback, state] : *pending) callback(state);
    delete pending;
}

DWORD Slot() {
    static const DWORD slot = FlsAlloc(&RunPendingCalls);
    return slot;
}

}  // namespace

void ThreadEnd::Register(Callback callback, void* state) {
    const DWORD slot = Slot();
    auto* pending = static_cast<PendingCalls*>(FlsGetValue(slot));
    if (!pending) {
        pending = new PendingCalls;
        FlsSetValue(slot, pending);
    }
    pending->emplace_back(callback, state);
}

}  // namespace thread
