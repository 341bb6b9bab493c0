// SC_RESTORE, what another process sends a running program's window: a shown top-level window
// leaves the taskbar and comes in front; a hidden one or a control is left as it is.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/display/Display.h"
#include "platform/ui/WindowApi.h"

using namespace ui;

namespace {

// Each case puts a target window behind another, optionally minimizes or hides it, sends it
// SC_RESTORE and checks the stacking order, visibility and minimized state. Messages are pumped
// after each change so that the display has caught up before it is asked what is in front. A
// separate test sends the command to a child control and then to its top-level window.
struct RestoreCase {
    const char* name;
    bool shown;
    bool minimized;
    bool comesInFront;
};

class RestoreToFront : public ::testing::TestWithParam<RestoreCase> {
protected:
    void TearDown() override {
        // A failed assertion can end the test before both windows exist, leaving a handle at 0, so
        // each is checked first.
        for (Hwnd h : {target, other})
            if (IsWindow(h)) DestroyWindow(h);
        uitest::PumpAll();
    }
    Hwnd target = 0;
    Hwnd other = 0;
};

TEST_P(RestoreToFront, ShownTopLevelWindowsComeInFront) {
    const RestoreCase& c = GetParam();
    target = uitest::MakeTopLevel(40, 30, true);
    other = uitest::MakeTopLevel(40, 30, true);  // shown later: in front of the target
    ASSERT_TRUE(target && other);
    if (c.minimized) ShowWindow(target, SW_MINIMIZE);
    if (!c.shown) ShowWindow(target, SW_HIDE);
    uitest::PumpAll();
    // Without this starting point, a target already in front would pass without being restored.
    ASSERT_EQ(display::Frontmost(), other);

    SendWindowMessage(target, WM_SYSCOMMAND, SC_RESTORE, 0);
    uitest::PumpAll();
    EXPECT_EQ(display::Frontmost() == target, c.comesInFront);
    EXPECT_EQ(IsWindowVisible(target), c.shown) << "a hidden window stays hidden";
    // The minimized state survives only where the restore is ignored: true for
    // "hiddenAndMinimized", false for "minimized".
    EXPECT_EQ(IsIconic(target), c.minimized && !c.comesInFront);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreToFront,
                         ::testing::Values(RestoreCase{"behindAnother", true, false, true},
                                           RestoreCase{"minimized", true, true, true},
                                           RestoreCase{"hidden", false, false, false},
                                           RestoreCase{"hiddenAndMinimized", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RestoreToFrontOfAControl, OnlyTheTopLevelWindowComesInFront) {
    Hwnd top = uitest::MakeTopLevel(40, 30, true);
    Hwnd label = CreateWindowWithStyles(0, "static", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1);
    Hwnd other = uitest::MakeTopLevel(40, 30, true);
    uitest::PumpAll();
    ASSERT_EQ(display::Frontmost(), other);
    SendWindowMessage(label, WM_SYSCOMMAND, SC_RESTORE, 0);
    uitest::PumpAll();
    // A command sent to the label must not raise the window that contains it.
    EXPECT_EQ(display::Frontmost(), other);
    // The handler has to mask the low four bits before comparing, or this value wouldn't count as
    // SC_RESTORE.
    SendWindowMessage(top, WM_SYSCOMMAND, SC_RESTORE | 0x2, 0);  // the low bits are the system's
    uitest::PumpAll();
    EXPECT_EQ(display::Frontmost(), top);
    DestroyWindow(top);
    DestroyWindow(other);
    uitest::PumpAll();
}

}  // namespace
