#include "platform/thread/Event.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(Event, ManualResetStaysSignalledUntilReset) {
    thread::Event event;
    EXPECT_FALSE(event.IsSet());
    event.Set();
    EXPECT_TRUE(event.IsSet());
    event.Wait();  // returns at once, and leaves the event set
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(1ms));
    EXPECT_TRUE(thread::Event(true).IsSet());
}

TEST(WaitForAny, LowestSignalledIndexWins) {
    struct Case {
        bool set0;
        bool set1;
        bool set2;
        int expected;
    } cases[] = {{true, true, true, 0},  {true, true, false, 0},  {false, true, false, 1},
                 {false, true, true, 1}, {false, false, true, 2}, {true, false, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        thread::Event e0, e1, e2;
        if (c.set0) e0.Set();
        if (c.set1) e1.Set();
        if (c.set2) e2.Set();
        std::array<thread::Event*, 3> events = {&e0, &e1, &e2};
        EXPECT_EQ(thread::WaitForAny(events), c.expected);
        EXPECT_EQ(thread::WaitForAny(events, 0ms), c.expected);
    }
}

TEST(WaitForAny, TimeoutAndEmptyList) {
    thread::Event a, b;
    std::array<thread::Event*, 2> events = {&a, &b};
    EXPECT_EQ(thread::WaitForAny(events, 5ms), -1);
    EXPECT_EQ(thread::WaitForAny(std::span<thread::Event* const>()), -1);
}

TEST(WaitForAny, WakesWhenAnotherThreadSets) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        thread::Event start, quit;
        std::array<thread::Event*, 2> events = {&start, &quit};
        std::atomic<int> result{-2};
        std::thread worker([&] { result = thread::WaitForAny(events); });
        (which == 0 ? start : quit).Set();
        worker.join();
        EXPECT_EQ(result.load(), which);
    }
}

TEST(WaitForAny, OneSetReleasesEveryWaiter) {
    thread::Event gate, other;
    std::array<thread::Event*, 2> events = {&other, &gate};
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 8; ++i) {
        waiters.emplace_back([&, i] {
            if (i % 2 == 0) {
                if (thread::WaitForAny(events) == 1) ++released;
            } else {
                gate.Wait();
                ++released;
            }
        });
    }
    gate.Set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(released.load(), 8);
}

TEST(WaitForAny, ManyRoundsWithoutLostWakeUps) {
    thread::Event ping, pong, stop;
    std::thread echo([&] {
        std::array<thread::Event*, 2> events = {&stop, &ping};
        while (thread::WaitForAny(events) == 1) {
            ping.Reset();
            pong.Set();
        }
    });
    for (int round = 0; round < 2000; ++round) {
        pong.Reset();
        ping.Set();
        pong.Wait();
    }
    stop.Set();
    echo.join();
    SUCCEED();
}

}  // namespace
