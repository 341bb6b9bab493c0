#pragma once
// Internal: the one frame clock of a UI thread. It paces painting (at most one frame
// about every 16 ms) and drives the frame timers, which run just before the frame is
// painted, so a frame's work and its painting share one wake-up.
#include <chrono>

namespace ui {

class FrameClock {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{16};

    Clock::time_point NextFrame() const { return m_lastFrame + kInterval; }
    bool IsDue(Clock::time_point now) const { return now >= NextFrame(); }
    void FrameDone(Clock::time_point now) { m_lastFrame = now; }

private:
    Clock::time_point m_lastFrame{};
};

}  // namespace ui
