// The modal message box: run on the owner's thread while a worker waits for it,
// published in the window registry, answered from another process's point of view
// through the registry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "UiTestSupport.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/ui/WindowApi.h"

using namespace ui;

namespace {

const std::string kCaption = "\xCC\xE1\xCA\xBE";  // 提示
// The same text as kCaption in UTF-8, the form in which the registry holds titles.
const std::string kCaptionUtf8 = "\xE6\x8F\x90\xE7\xA4\xBA";

// Looks every 5 ms and returns only once a box is found, so the result always holds a value and
// callers use it without a check. The process id keeps out message boxes of other programs.
std::optional<ipc::WindowInfo> WaitForVisibleBox() {
    for (;;) {
        for (const ipc::WindowInfo& w : ipc::ListWindows()) {
            if (w.className == "MessageBox" && w.visible && w.pid == getpid()) return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(MessageBoxTest, WorkerBoxIsAnsweredThroughTheRegistry) {
    Hwnd owner = uitest::MakeTopLevel(200, 100, true);
    std::atomic<bool> finished{false};
    int result = -1;
    // Three threads take part: the worker asks for the box and waits, the main thread runs it
    // while pumping, and the answerer finds it in the registry and replies.
    std::thread worker([&] {
        result = ShowMessageBox(owner, "download failed", kCaption, MB_ICONINFORMATION);
        finished = true;
        // Wakes the pump after the flag is set, so the loop below sees it and ends.
        PostWindowMessage(owner, WM_NULL, 0, 0);
    });
    bool ownerDisabledMeanwhile = false;
    std::optional<int64_t> pointerAnswer;
    std::thread answerer([&] {
        std::optional<ipc::WindowInfo> box = WaitForVisibleBox();
        EXPECT_EQ(box->titleUtf8, kCaptionUtf8);
        // Has to be read before IDOK is sent, since the owner is enabled again once the box ends.
        ownerDisabledMeanwhile = !IsWindowEnabled(owner);
        // A message whose parameter would be read as a pointer is refused.
        pointerAnswer = ipc::SendWindowMessage(*box, {WM_SETTEXT, 0, 0x1234});
        ipc::SendWindowMessage(*box, {WM_COMMAND, IDOK, 0});
    });
    while (!finished) PumpMessagesOnce();
    worker.join();
    answerer.join();
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    // The refusal is still an answer: a value is present and it is 0.
    ASSERT_TRUE(pointerAnswer.has_value());
    EXPECT_EQ(*pointerAnswer, 0);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner works again";
    PumpPendingMessages();
    // The registry also lists other programs' windows, so only a box of this process counts as
    // left over.
    for (const ipc::WindowInfo& w : ipc::ListWindows()) EXPECT_FALSE(w.className == "MessageBox" && w.pid == getpid());
    DestroyWindow(owner);
}

TEST(MessageBoxTest, OwnerDestroyedWhileTheBoxIsUpEndsIt) {
    Hwnd owner = uitest::MakeTopLevel(200, 100, true);
    std::atomic<bool> finished{false};
    int result = -1;
    std::thread worker([&] {
        result = ShowMessageBox(owner, "x", kCaption, MB_ICONINFORMATION);
        finished = true;
    });
    std::thread closer([&] {
        // Waits until the box is really up, so that the owner goes while the worker is waiting for
        // an answer.
        std::optional<ipc::WindowInfo> box = WaitForVisibleBox();
        (void)box;
        PostWindowMessage(owner, WM_USER + 99, 0, 0);
        DestroyWindow(owner);  // carried out on the UI thread
    });
    while (!finished) PumpMessagesOnce();
    worker.join();
    closer.join();
    // 0 means that no button was chosen, and it differs from both IDOK and the starting value -1.
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(IsWindow(owner));
    PumpPendingMessages();
}

TEST(MessageBoxTest, DialogWindowIsPublishedWithItsTitleAndVisibility) {
    Hwnd h = CreateWindowWithStyles(0, "Dialog", kCaption, WS_POPUP, 0, 0, 50, 20, 0, 0);
    // Takes a new listing on each call, so the same lambda shows the window hidden, then visible,
    // then gone.
    auto find = [] {
        for (const ipc::WindowInfo& w : ipc::ListWindows()) {
            if (w.className == "Dialog" && w.pid == getpid()) return std::optional<ipc::WindowInfo>(w);
        }
        return std::optional<ipc::WindowInfo>();
    };
    auto hidden = find();
    ASSERT_TRUE(hidden.has_value());
    EXPECT_EQ(hidden->titleUtf8, kCaptionUtf8);
    // A hidden window is published as well, only marked as not visible.
    EXPECT_FALSE(hidden->visible);
    ShowWindow(h, SW_SHOW);
    EXPECT_TRUE(find()->visible);
    DestroyWindow(h);
    PumpPendingMessages();  // the publication is released once the current message is done
    EXPECT_FALSE(find().has_value());
}

}  // namespace
