// SC_RESTORE posted through the window registry, as a second start of a program posts it to
// the running one's window: handled on the window's thread, which brings the window in front.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <thread>

#include "UiTestSupport.h"
#include "platform/display/Display.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/ui/WindowApi.h"

using namespace ui;

namespace {

std::optional<ipc::WindowInfo> PublishedWindow(const std::string& titleUtf8) {
    for (const ipc::WindowInfo& w : ipc::ListWindows())
        if (w.pid == getpid() && w.titleUtf8 == titleUtf8 && w.visible) return w;
    return std::nullopt;
}

TEST(RemoteRestore, APostedRestoreBringsTheWindowInFront) {
    uitest::RecordingWindow object;
    Hwnd target = CreateWindowWithStyles(0, "TestTop", "target", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, 0, 0, &object);
    Hwnd other = uitest::MakeTopLevel(40, 30, true);
    ShowWindow(target, SW_MINIMIZE);
    uitest::PumpAll();
    ASSERT_EQ(display::Frontmost(), other);
    const std::optional<ipc::WindowInfo> published = PublishedWindow("target");
    ASSERT_TRUE(published);

    bool posted = false;
    std::thread sender([&] {
        posted = ipc::PostWindowMessage(*published, {WM_SYSCOMMAND, SC_RESTORE, 0}) &&
                 ipc::PostWindowMessage(*published, {WM_NULL, 0, 0});
    });
    sender.join();
    ASSERT_TRUE(posted);
    // The posts come in through the registry's own thread, which hands them to this one in order.
    while (object.Count(WM_NULL) == 0) PumpMessagesOnce();
    uitest::PumpAll();
    EXPECT_EQ(object.Count(WM_SYSCOMMAND), 1);
    EXPECT_EQ(display::Frontmost(), target);
    EXPECT_FALSE(IsIconic(target));
    DestroyWindow(target);
    DestroyWindow(other);
    uitest::PumpAll();
}

}  // namespace
