// Window timers. They live in the window thread's queue and are looked at by its
// message loop, so a tick costs nothing between frames and needs no thread of its own.
#include <algorithm>

#include "platform/ui/Messages.h"
#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

namespace {

using Clock = std::chrono::steady_clock;

auto SameTimer(Hwnd hwnd, uintptr_t id) {
    return [=](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; };
}

}  // namespace

bool SetTimer(Hwnd hwnd, uintptr_t id, unsigned intervalMs) {
    WindowData* data = WindowManager::Local(hwnd);
    if (!data) return false;
    auto& timers = data->queue->timers;
    std::erase_if(timers, SameTimer(hwnd, id));
    const std::chrono::milliseconds interval(std::max(intervalMs, 1u));
    // The caller is the window's thread, so its loop picks up the deadline before it next waits.
    timers.push_back(TimerEntry{hwnd, id, interval, Clock::now() + interval});
    return true;
}

bool SetFrameTimer(Hwnd hwnd, uintptr_t id) {
    WindowData* data = WindowManager::Local(hwnd);
    if (!data) return false;
    auto& timers = data->queue->timers;
    std::erase_if(timers, SameTimer(hwnd, id));
    timers.push_back(TimerEntry{hwnd, id, FrameClock::kInterval, {}, true});
    return true;
}

bool KillTimer(Hwnd hwnd, uintptr_t id) {
    WindowData* data = WindowManager::Local(hwnd);
    if (!data) return false;
    return std::erase_if(data->queue->timers, SameTimer(hwnd, id)) > 0;
}

bool DispatchDueTimer(ThreadQueue& queue) {
    const Clock::time_point now = Clock::now();
    auto due = std::find_if(queue.timers.begin(), queue.timers.end(),
                            [&](const TimerEntry& t) { return !t.onFrame && t.due <= now; });
    if (due == queue.timers.end()) return false;
    const Hwnd hwnd = due->hwnd;
    const uintptr_t id = due->id;
    // Ticks missed while the thread was busy are not made up.
    due->due = now + due->interval;
    // Rotated to the back so that one busy timer cannot starve the others.
    std::rotate(due, due + 1, queue.timers.end());
    WindowManager::Dispatch(hwnd, WM_TIMER, id, 0);
    return true;
}

std::optional<Clock::time_point> NextTimerDue(const ThreadQueue& queue) {
    std::optional<Clock::time_point> next;
    for (const TimerEntry& t : queue.timers) {
        if (!t.onFrame && (!next || t.due < *next)) next = t.due;
    }
    return next;
}

bool HasFrameTimers(const ThreadQueue& queue) {
    return std::any_of(queue.timers.begin(), queue.timers.end(), [](const TimerEntry& t) { return t.onFrame; });
}

bool DispatchFrameTimers(ThreadQueue& queue) {
    std::vector<std::pair<Hwnd, uintptr_t>> ticking;
    for (const TimerEntry& t : queue.timers) {
        if (t.onFrame) ticking.emplace_back(t.hwnd, t.id);
    }
    for (auto [hwnd, id] : ticking) {
        // A handler may have killed a later timer of this frame, or destroyed its window.
        if (std::any_of(queue.timers.begin(), queue.timers.end(), SameTimer(hwnd, id)))
            WindowManager::Dispatch(hwnd, WM_TIMER, id, 0);
    }
    return !ticking.empty();
}

void ForgetTimers(ThreadQueue& queue, Hwnd hwnd) {
    std::erase_if(queue.timers, [=](const TimerEntry& t) { return t.hwnd == hwnd; });
}

}  // namespace ui
