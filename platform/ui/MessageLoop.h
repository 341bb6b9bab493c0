#pragma once
// The message loop of a UI thread. Sent messages from other threads are handled
// first, then posted messages, then input from the display, then due timers, then invalid windows are
// painted and the frames of shown top-level windows presented. The loop paints at most
// once per frame (about 60 per second), so a stream of updates costs one repaint per
// frame, not one per update.
#include <cstdint>

#include "platform/ui/Types.h"

namespace ui {

// Runs until PostQuitMessage; returns its exit code.
int RunMessageLoop();

// Handles everything that is pending now (messages, display input, painting and
// presenting, without waiting for the frame) and returns. False once the quit message was seen.
bool PumpPendingMessages();

// Waits until something arrives for this thread (a message, a send from another
// thread, display input, a frame falling due), then handles what is pending, painting
// only when the frame is due. False once quit was seen.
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
