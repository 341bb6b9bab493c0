// Window timers: ticks arrive through the message loop of the window's thread, even
// when nothing else would wake it, and end with KillTimer or the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "UiTestSupport.h"
#include "platform/ui/WindowApi.h"

using namespace ui;

namespace {

// Counts from the recorded log, so ticks stay counted however many passes of the loop delivered
// them. WM_TIMER carries the timer id in wParam, which keeps two timers of one window apart.
int TicksOf(const uitest::RecordingWindow& window, uintptr_t id) {
    return int(std::count_if(window.log.begin(), window.log.end(),
                             [&](const uitest::Received& r) { return r.msg == WM_TIMER && r.wParam == id; }));
}

// Waits through the loop until the window saw `ticks` ticks of the timer.
void PumpUntilTicks(const uitest::RecordingWindow& window, uintptr_t id, int ticks) {
    while (TicksOf(window, id) < ticks) PumpMessagesOnce();
}

// Two windows on one thread share the loop, each with its own timer id. A tick sent to the wrong
// window would show up as the other's id in its log.
TEST(Timers, TicksWakeAnIdleLoopAndEachTimerKeepsItsId) {
    uitest::RecordingWindow a, b;
    Hwnd ha = uitest::MakeTopLevel(10, 10, false, &a);
    Hwnd hb = uitest::MakeTopLevel(10, 10, false, &b);
    ASSERT_TRUE(SetTimer(ha, 7, 2));
    ASSERT_TRUE(SetTimer(hb, 9, 3));
    // Nothing else is queued: without the timers' deadlines these waits would never end.
    PumpUntilTicks(a, 7, 3);
    // Ticks of b that came during the first wait are already in its log, so this wait may need few
    // further passes or none.
    PumpUntilTicks(b, 9, 3);
    EXPECT_EQ(TicksOf(a, 9), 0);
    EXPECT_EQ(TicksOf(b, 7), 0);
    DestroyWindow(ha);
    DestroyWindow(hb);
    uitest::PumpAll();
}

TEST(Timers, KilledOrDestroyedTimersTickNoMore) {
    uitest::RecordingWindow killed, kept, destroyed;
    Hwnd hk = uitest::MakeTopLevel(10, 10, false, &killed);
    Hwnd hp = uitest::MakeTopLevel(10, 10, false, &kept);
    Hwnd hd = uitest::MakeTopLevel(10, 10, false, &destroyed);
    // All three use id 1, so the test also shows that an id belongs to its window: killing it on
    // hk must leave the timer of hp running.
    for (Hwnd h : {hk, hp, hd}) ASSERT_TRUE(SetTimer(h, 1, 1));
    EXPECT_TRUE(KillTimer(hk, 1));
    // The second kill must fail, which proves that the first one removed the entry.
    EXPECT_FALSE(KillTimer(hk, 1));
    EXPECT_TRUE(DestroyWindow(hd));
    EXPECT_FALSE(KillTimer(hd, 1));
    // Taken after DestroyWindow, because destruction itself sends messages to the object. Growth
    // beyond this size would mean that something reached a window already gone.
    const std::size_t destroyedLog = destroyed.log.size();

    // The surviving timer serves as the clock: five of its ticks give the other two, set with the
    // same interval, time to tick wrongly.
    PumpUntilTicks(kept, 1, 5);
    EXPECT_EQ(TicksOf(killed, 1), 0);
    EXPECT_EQ(destroyed.log.size(), destroyedLog);
    DestroyWindow(hk);
    DestroyWindow(hp);
    uitest::PumpAll();
}

// One KillTimer removes one entry. Had the second SetTimer added an entry of its own, the second
// KillTimer would find it and return true.
TEST(Timers, SettingAnIdAgainRestartsItInsteadOfAddingOne) {
    uitest::RecordingWindow window;
    Hwnd h = uitest::MakeTopLevel(10, 10, false, &window);
    ASSERT_TRUE(SetTimer(h, 4, 1));
    ASSERT_TRUE(SetTimer(h, 4, 1));
    EXPECT_TRUE(KillTimer(h, 4));
    EXPECT_FALSE(KillTimer(h, 4)) << "a second entry was left behind";
    DestroyWindow(h);
    uitest::PumpAll();
}

// Invalidates itself at every tick of its frame timer.
class FrameTicker : public uitest::RecordingWindow {
public:
    // The base procedure logs the tick, so TicksOf works on this class as on a plain recorder.
    ui::LResult WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) override {
        if (msg == WM_TIMER) Invalidate(false);
        return RecordingWindow::WindowProc(msg, w, l);
    }
};

TEST(Timers, AFrameTimersTickIsPaintedInTheSameWakeUp) {
    FrameTicker window;
    Hwnd h = uitest::MakeTopLevel(10, 10, true, &window);
    // Drains the first paint of the shown window, so that the paints counted below belong to
    // ticks.
    uitest::PumpAll();
    ASSERT_TRUE(SetFrameTimer(h, 5));
    int wakeUpsWithTick = 0;
    while (TicksOf(window, 5) < 4) {
        const int ticks = TicksOf(window, 5);
        const int paints = window.Count(WM_PAINT);
        PumpMessagesOnce();
        // A pass may handle something other than a tick; such a pass is not judged.
        if (TicksOf(window, 5) == ticks) continue;
        ++wakeUpsWithTick;
        EXPECT_EQ(TicksOf(window, 5), ticks + 1) << "one tick per frame";
        EXPECT_EQ(window.Count(WM_PAINT), paints + 1) << "the tick's change is painted before the loop waits again";
    }
    // Four ticks in four separate passes. Two ticks merged into one pass would leave this at 3 or
    // less.
    EXPECT_EQ(wakeUpsWithTick, 4);
    EXPECT_TRUE(KillTimer(h, 5));
    EXPECT_FALSE(KillTimer(h, 5));
    DestroyWindow(h);
    uitest::PumpAll();
}

TEST(Timers, FrameTimersTickAnIdleLoopAndEndWithTheirWindow) {
    uitest::RecordingWindow ticking, destroyed;
    Hwnd ht = uitest::MakeTopLevel(10, 10, false, &ticking);
    Hwnd hd = uitest::MakeTopLevel(10, 10, false, &destroyed);
    ASSERT_TRUE(SetFrameTimer(ht, 3));
    ASSERT_TRUE(SetFrameTimer(hd, 3));
    EXPECT_TRUE(DestroyWindow(hd));
    const std::size_t destroyedLog = destroyed.log.size();
    PumpUntilTicks(ticking, 3, 3);
    EXPECT_EQ(destroyed.log.size(), destroyedLog);
    // A destroyed window's handle is refused for a new frame timer as well.
    EXPECT_FALSE(SetFrameTimer(hd, 3));
    DestroyWindow(ht);
    uitest::PumpAll();
}

TEST(Timers, OnlyTheWindowsThreadMaySetThem) {
    uitest::RecordingWindow window;
    Hwnd h = uitest::MakeTopLevel(10, 10, false, &window);
    bool setElsewhere = true;
    // The join in the same statement keeps the captured locals alive for the thread and makes its
    // result readable afterwards. The flag starts as true, so only a real refusal turns it false.
    std::thread([&] { setElsewhere = SetTimer(h, 1, 1); }).join();
    EXPECT_FALSE(setElsewhere);
    // This call comes from the test's own thread, so here the refusal is due to the handle, which
    // names no window.
    EXPECT_FALSE(SetTimer(0xDEAD, 1, 1));
    DestroyWindow(h);
    uitest::PumpAll();
}

}  // namespace
