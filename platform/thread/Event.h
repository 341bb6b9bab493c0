#pragma once
// Manual-reset events: once Set, an event stays signalled (releasing every waiter) until Reset.
// WaitForAny waits on several events at once: it registers a private waiter with each event,
// and Set wakes every registered waiter; the waiter then re-reads the events in index order, so
// the lowest signalled index wins.
#include <chrono>
#include <span>
#include <vector>

#include "platform/thread/Mutex.h"

namespace thread {

class EventWaiter;

class Event {
public:
    Event() = default;  // not signalled
    explicit Event(bool initiallySet) : m_signalled(initiallySet) {}
    ~Event();  // no thread may be waiting on it any more
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    void Wait();
    // False when the time ran out before the event was set.
    bool Wait(std::chrono::milliseconds timeout);

private:
    friend class EventWaiter;
    void AddWaiter(EventWaiter* waiter);
    void RemoveWaiter(EventWaiter* waiter);

    mutable Mutex m_mutex;
    bool m_signalled QUILLARN_GUARDED_BY(m_mutex) = false;
    std::vector<EventWaiter*> m_waiters QUILLARN_GUARDED_BY(m_mutex);
};

// Blocks until one of the events is signalled; returns the lowest index of a signalled event.
// -1 for an empty list.
int WaitForAny(std::span<Event* const> events);
// As above, but returns -1 when the time runs out first.
int WaitForAny(std::span<Event* const> events, std::chrono::milliseconds timeout);

}  // namespace thread
