/*
 * Posts wakes to the display from four threads, then counts the wake events that the opening
 * thread receives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/display/Display.h"
#include "tests/support/Environment.h"

namespace {

// Other threads wake the UI thread's wait; only the UI thread touches the display otherwise.
TEST(DisplayWake, OtherThreadsWakeTheWaitingUiThread) {
    testsupport::SetEnvironment("QUILLARN_HEADLESS", "1");
    testsupport::UnsetEnvironment("QUILLARN_FRAME_DIR");
    ASSERT_TRUE(display::Open(1, 20, 20, "wake", nullptr));
    std::vector<display::Event> events;
    display::PollEvents(events);
    std::vector<std::thread> wakers;
    for (int i = 0; i < 4; ++i)
        wakers.emplace_back([] {
            for (int k = 0; k < 50; ++k) display::Wake();
        });
    int wakes = 0;
    // Joining first means every wake is posted before the first wait, so the wait has to notice
    // wakes that came earlier.
    for (auto& t : wakers) t.join();
    while (display::WaitEvent(200)) {
        events.clear();
        display::PollEvents(events);
        for (const auto& e : events) wakes += e.kind == display::EventKind::wake;
    }
    EXPECT_GE(wakes, 1);
    // 4 threads times 50 calls make 200 wakes. Wakes may be merged into fewer events, so any count
    // from 1 to 200 passes.
    EXPECT_LE(wakes, 200);
    display::Shutdown();
}

}  // namespace
