#pragma once
// The message loop of a UI thread. Sent messages from other threads are handled
// first, then posted messages, then painting of invalid windows, then the frames of
// shown top-level windows are presented, then input from the display is fed in.
#include <cstdint>

#include "platform/ui/Types.h"

namespace ui {

// Runs until PostQuitMessage; returns its exit code.
int RunMessageLoop();

// Handles everything that is pending now (messages, painting, presenting, display
// input) without waiting. Returns false once the quit message was seen.
bool PumpPendingMessages();

// Waits until something arrives for this thread (a message, a send from another
// thread, display input), then handles everything pending. False once quit was seen.
bool PumpMessagesOnce();

// One step of a modal loop: like PumpMessagesOnce, but a quit message seen here is
// put back for the outer loop. False once quit was seen.
bool PumpModalStep();

// A modal loop that pumps until `done` becomes true (checked after every step) or the
// quit message is seen.
template <typename Done>
void RunModalLoop(Done done) {
    while (!done()) {
        if (!PumpModalStep()) return;
    }
}

}  // namespace ui

namespace ui {

// The calling thread's main window: its destruction posts the quit message. The
// first dialog a thread creates becomes its main window unless one is set.
void SetMainWindow(Hwnd hwnd);
Hwnd GetMainWindow();

}  // namespace ui
