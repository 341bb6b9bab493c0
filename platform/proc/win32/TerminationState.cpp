/*
 * Passes a termination request from whichever thread raises it to the one that waits, through a
 * mutex-guarded slot holding at most one cause.
 */
#include "platform/proc/win32/TerminationState.h"

namespace proc::detail {

TerminationState& TerminationState::Instance() {
    static TerminationState state;
    return state;
}

void TerminationState::Request(TerminationCause cause) {
    {
        thread::MutexLock lock(m_mutex);
        if (!m_pending) m_pending = cause;  // the first reason is the one reported
    }
    m_arrived.notify_all();
}

TerminationCause TerminationState::Wait() {
    thread::MutexLock lock(m_mutex);
    while (!m_pending) m_arrived.wait(m_mutex);
    TerminationCause cause = *m_pending;
    // Emptied, so the next Wait blocks until a new request.
    m_pending.reset();
    return cause;
}

}  // namespace proc::detail
