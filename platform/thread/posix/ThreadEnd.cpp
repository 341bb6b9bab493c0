/*
 * Keeps each thread's callbacks in a thread_local list, whose destructor runs them in the order of
 * registration as that thread ends.
 */
#include "platform/thread/ThreadEnd.h"

#include <utility>
#include <vector>

namespace thread {

namespace {

struct PendingCalls {
    std::vector<std::pair<ThreadEnd::Callback, void*>> calls;
    ~PendingCalls() {
        for (auto& [callback, state] : calls) callback(state);
    }
};

thread_local PendingCalls t_pending;

}  // namespace

void ThreadEnd::Register(Callback callback, void* state) { t_pending.calls.emplace_back(callback, state); }

}  // namespace thread
