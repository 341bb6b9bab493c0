/*
 * Lets threads sleep until one of several flags is up. Each waiting call puts a waiter on its own
 * stack, adds its address to the given events, then alternates between reading the flags and
 * sleeping. Set raises the flag and wakes the listed waiters while holding the event's mutex;
 * removal takes the same mutex, so a waiter cannot vanish while Set is using it.
 */
#include "platform/thread/Event.h"

#include <algorithm>
#include <condition_variable>
#include <optional>

namespace thread {

// One waiting thread's wake-up flag. Lock order: an event's mutex, then a waiter's mutex.
class EventWaiter {
public:
    // The flag stays up if the thread is not asleep yet, so its next WaitForWake returns at once.
    // Several wakes before that count as one.
    void Wake() {
        MutexLock lock(m_mutex);
        m_woken = true;
        m_condition.notify_one();
    }

    // Waits for a wake-up (or the deadline); consumes it. False when the deadline passed.
    bool WaitForWake(const std::optional<std::chrono::steady_clock::time_point>& deadline) {
        MutexLock lock(m_mutex);
        while (!m_woken) {
            // The loop absorbs spurious wake-ups, and a wake that arrives just as the time runs
            // out still counts as a wake.
            if (!deadline) {
                m_condition.wait(m_mutex);
            } else if (m_condition.wait_until(m_mutex, *deadline) == std::cv_status::timeout && !m_woken) {
                return false;
            }
        }
        m_woken = false;
        return true;
    }

    static void Register(Event* event, EventWaiter* waiter) { event->AddWaiter(waiter); }
    static void Unregister(Event* event, EventWaiter* waiter) { event->RemoveWaiter(waiter); }

private:
    Mutex m_mutex;
    std::condition_variable_any m_condition;
    bool m_woken QUILLARN_GUARDED_BY(m_mutex) = false;
};

namespace {

// Registers a waiter with every event for its lifetime.
class Registration {
public:
    Registration(std::span<Event* const> events, EventWaiter* waiter) : m_events(events), m_waiter(waiter) {
        for (Event* event : m_events) EventWaiter::Register(event, m_waiter);
    }
    ~Registration() {
        for (Event* event : m_events) EventWaiter::Unregister(event, m_waiter);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    std::span<Event* const> m_events;
    EventWaiter* m_waiter;
};

int FirstSignalled(std::span<Event* const> events) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i]->IsSet()) return static_cast<int>(i);
    }
    return -1;
}

int WaitUntil(std::span<Event* const> events, const std::optional<std::chrono::steady_clock::time_point>& deadline) {
    if (events.empty()) return -1;
    // Declared before the registration and so destroyed after it: the events drop the pointer
    // while the waiter still exists.
    EventWaiter waiter;
    // Registered before the first look, so a Set between the look and the wait is not missed.
    Registration registration(events, &waiter);
    for (;;) {
        int index = FirstSignalled(events);
        if (index >= 0) return index;
        // A Reset may have lowered the flag again before it was read; the loop then sleeps on,
        // against the same fixed deadline. After a timeout the flags are read once more, which
        // gives -1 if none is up.
        if (!waiter.WaitForWake(deadline)) return FirstSignalled(events);
    }
}

}  // namespace

Event::~Event() = default;

void Event::Set() {
    MutexLock lock(m_mutex);
    m_signalled = true;
    for (EventWaiter* waiter : m_waiters) waiter->Wake();
}

void Event::Reset() {
    MutexLock lock(m_mutex);
    m_signalled = false;
}

bool Event::IsSet() const {
    MutexLock lock(m_mutex);
    return m_signalled;
}

void Event::Wait() {
    Event* self = this;
    WaitUntil(std::span<Event* const>(&self, 1), std::nullopt);
}

bool Event::Wait(std::chrono::milliseconds timeout) {
    Event* self = this;
    // With a single event the index is 0 when it was set and -1 on timeout.
    return WaitUntil(std::span<Event* const>(&self, 1), std::chrono::steady_clock::now() + timeout) == 0;
}

void Event::AddWaiter(EventWaiter* waiter) {
    MutexLock lock(m_mutex);
    m_waiters.push_back(waiter);
}

void Event::RemoveWaiter(EventWaiter* waiter) {
    MutexLock lock(m_mutex);
    auto it = std::find(m_waiters.begin(), m_waiters.end(), waiter);
    // Erases one entry only: an event listed twice was added twice and is removed by two calls.
    if (it != m_waiters.end()) m_waiters.erase(it);
}

int WaitForAny(std::span<Event* const> events) { return WaitUntil(events, std::nullopt); }

int WaitForAny(std::span<Event* const> events, std::chrono::milliseconds timeout) {
    return WaitUntil(events, std::chrono::steady_clock::now() + timeout);
}

}  // namespace thread
