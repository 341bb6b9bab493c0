// Messages sent from other threads: handled on the window's thread while the sender
// waits, 0 at once for a window that is gone or goes before its turn.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "UiTestSupport.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/WindowApi.h"

using namespace ui;

namespace {

// Answers one private message with twice its wParam and notes the thread it ran on. An untouched
// handledOn equals a default thread id, which is how a test can tell that the message never
// arrived.
class Answering : public uitest::RecordingWindow {
public:
    LResult WindowProc(uint32_t msg, WParam w, LParam l) override {
        if (msg == WM_USER + 5) {
            handledOn = std::this_thread::get_id();
            return LResult(w) * 2;
        }
        return RecordingWindow::WindowProc(msg, w, l);
    }
    std::thread::id handledOn;
};

// Pumps until `done` (the worker posts a wake-up message after setting it).
template <typename Done>
void PumpUntil(Done done) {
    while (!done()) PumpMessagesOnce();
}

TEST(CrossThread, SendBlocksUntilTheWindowsThreadHandledIt) {
    Answering object;
    Hwnd h = uitest::MakeTopLevel(10, 10, false, &object);
    std::atomic<bool> finished{false};
    LResult result = 0;
    std::thread worker([&] {
        // The worker waits here until the main thread pumps; 21 comes back as 42.
        result = SendWindowMessage(h, WM_USER + 5, 21, 0);
        // The flag is set before the wake-up is posted. The other way round, the pump could wake,
        // find the flag still false and wait again with nothing left to wake it.
        finished = true;
        PostWindowMessage(h, WM_NULL, 0, 0);
    });
    PumpUntil([&] { return finished.load(); });
    worker.join();
    // The join above makes the worker's plain variables readable here without a lock.
    EXPECT_EQ(result, 42);
    EXPECT_EQ(object.handledOn, std::this_thread::get_id());
    DestroyWindow(h);
}

TEST(CrossThread, StateChangesFromAWorkerReachTheControls) {
    Hwnd top = uitest::MakeTopLevel(100, 40, false);
    Hwnd label = CreateWindowWithStyles(0, "static", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 12, top, 1);
    ProgressCtrl bar;
    // The bar is bound on the window's own thread; the worker then uses the bound object from
    // outside.
    ASSERT_TRUE(bar.SubclassWindow(CreateWindowWithStyles(0, "msctls_progress32", "", WS_CHILD, 0, 20, 50, 14, top, 2)));
    std::atomic<bool> finished{false};
    std::string seenText;
    std::thread worker([&] {
        for (int i = 0; i <= 100; ++i) {
            SetCaption(label, "block " + std::to_string(i));
            bar.SetRange32(0, 100);
            bar.SetPos(i);
        }
        // Each send is finished before the next begins, so the worker reads back its own last
        // text.
        seenText = GetCaption(label);
        EnableWindow(label, false);
        finished = true;
        PostWindowMessage(top, WM_NULL, 0, 0);
    });
    PumpUntil([&] { return finished.load(); });
    worker.join();
    EXPECT_EQ(seenText, "block 100");
    EXPECT_EQ(bar.GetPos(), 100);
    EXPECT_FALSE(IsWindowEnabled(label));
    DestroyWindow(top);
}

TEST(CrossThread, SendToAWindowThatIsGoneGivesZero) {
    Hwnd h = uitest::MakeTopLevel(10, 10, false);
    DestroyWindow(h);
    // Starts at -1 so that the 0 must come from the call.
    LResult result = -1;
    std::thread worker([&] { result = SendWindowMessage(h, WM_GETTEXTLENGTH, 0, 0); });
    // This thread joins without pumping, so a send that waited for the window's thread would never
    // end.
    worker.join();
    EXPECT_EQ(result, 0);
    std::string text = "x";
    std::thread reader([&] { text = GetCaption(h); });
    reader.join();
    EXPECT_EQ(text, "");
}

TEST(CrossThread, WindowDestroyedWhileASendWaitsReleasesTheSender) {
    Answering object;
    Hwnd h = uitest::MakeTopLevel(10, 10, false, &object);
    std::atomic<bool> sending{false};
    LResult result = -1;
    std::thread worker([&] {
        sending = true;
        result = SendWindowMessage(h, WM_USER + 5, 21, 0);
    });
    while (!sending) std::this_thread::yield();
    // Give the send a moment to be queued; either way the window is gone before its turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Nothing was pumped since the worker started, so the message cannot have been handled before
    // the window goes.
    DestroyWindow(h);
    worker.join();  // would hang if the sender were not released
    EXPECT_EQ(result, 0);
    // The default id shows that the object never saw the message.
    EXPECT_EQ(object.handledOn, std::thread::id());
    PumpPendingMessages();
}

TEST(CrossThread, ManySendersWhileTheWindowCloses) {
    Answering object;
    Hwnd top = uitest::MakeTopLevel(100, 40, true, &object);
    Hwnd label = CreateWindowWithStyles(0, "static", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 12, top, 1);
    std::atomic<int> running{4};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Every text is different, from 0 up to 3199 for the last sender's last round, so
                // no call is a repeat of the same text.
                SetCaption(label, std::to_string(t * 1000 + i));
                SendWindowMessage(top, WM_USER + 5, WParam(i), 0);
            }
            --running;
            PostWindowMessage(top, WM_NULL, 0, 0);
        });
    }
    int rounds = 0;
    // Ends when the senders are done or when the window is gone, whichever comes first.
    while (running > 0 && IsWindow(top)) {
        PumpMessagesOnce();
        // Closes the window in the middle of the traffic. The senders still running get no more
        // pumping and must come back by themselves, or the joins below would hang.
        if (++rounds == 50) DestroyWindow(top);
    }
    for (auto& w : workers) w.join();
    // Covers the run in which all senders finished in fewer than 50 rounds.
    if (IsWindow(top)) DestroyWindow(top);
    PumpPendingMessages();
    // The label was never destroyed directly; it goes with its parent.
    EXPECT_FALSE(IsWindow(label));
}

TEST(CrossThread, AThreadThatEndsReleasesItsSenders) {
    std::atomic<Hwnd> h{0};
    std::atomic<bool> created{false};
    std::thread uiThread([&] {
        h = uitest::MakeTopLevel(10, 10, false);
        created = true;
        // Ends without pumping and without destroying its window.
    });
    uiThread.join();
    EXPECT_TRUE(created);
    // The thread that would handle the message has ended, so the send has to give up at once
    // instead of waiting.
    EXPECT_EQ(SendWindowMessage(h, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(PostWindowMessage(h, WM_NULL, 0, 0));
}

}  // namespace
