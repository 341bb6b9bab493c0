#pragma once
// The one way to stop a run: Cancel and Close raise it, and every stage that can stop polls it
// (the fetch after each block, the run before each item). Raising it never waits.
#include <atomic>
#include <cstdint>

class AbortSignal {
public:
    void Raise() { m_raised.store(1, std::memory_order_relaxed); }
    bool IsRaised() const { return m_raised.load(std::memory_order_relaxed) != 0; }

private:
    // A 32-bit flag: raised once, never lowered during a run.
    std::atomic<std::int32_t> m_raised{0};
};
