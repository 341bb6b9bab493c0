#pragma once
// The one record of this process's pending termination request, filled from the console's
// control handler, the hidden window's thread or the program itself, and taken by Wait.
#include "platform/proc/Signals.h"
#include "platform/thread/Mutex.h"

#include <atomic>
#include <condition_variable>
#include <optional>

namespace proc::detail {

class TerminationState {
public:
    static TerminationState& Instance();

    void Request(TerminationCause cause);
    TerminationCause Wait();  // blocks until a request is pending, and takes it

    // Whether a TerminationRequests object holds requests for Wait.
    void SetHeld(bool held) { m_held = held; }
    bool Held() const { return m_held; }

private:
    TerminationState() = default;

    thread::Mutex m_mutex;
    std::condition_variable_any m_arrived;
    std::optional<TerminationCause> m_pending QUILLARN_GUARDED_BY(m_mutex);
    std::atomic<bool> m_held{false};
};

}  // namespace proc::detail
