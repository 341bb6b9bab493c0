#include "platform/ui/MessageLoop.h"
#include "platform/ui/TopLevelPublication.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/ui/DisplayBridge.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

namespace {

using Clock = std::chrono::steady_clock;

// The loop paints at most once per frame, so updates arriving faster (a label changed
// on every downloaded block) are coalesced into one repaint per frame.
constexpr auto kFrameInterval = std::chrono::milliseconds(16);
// How often a UI thread that shows windows looks at the display while it waits.
constexpr auto kDisplayPoll = std::chrono::milliseconds(10);
constexpr auto kDisplayPollSpacing = std::chrono::milliseconds(4);

enum class Pacing { immediate, frameRate };

void DeliverDisplayInput(const DisplayInput& in) {
    WindowData* d = WindowManager::Local(in.window);
    if (!d) return;
    switch (in.kind) {
    case DisplayInput::Kind::mouseMove: InputMouseMove(in.window, in.x, in.y); break;
    case DisplayInput::Kind::mouseDown:
        if (in.leftButton) InputMouseButton(in.window, in.x, in.y, true);
        break;
    case DisplayInput::Kind::mouseUp:
        if (in.leftButton) InputMouseButton(in.window, in.x, in.y, false);
        break;
    case DisplayInput::Kind::mouseLeave: InputMouseLeave(in.window); break;
    case DisplayInput::Kind::keyDown: InputKeyDown(in.window, in.key); break;
    case DisplayInput::Kind::close: PostMessage(in.window, WM_CLOSE, 0, 0); break;
    case DisplayInput::Kind::exposed: d->frameDirty = true; break;
    case DisplayInput::Kind::minimized: ShowLocal(*d, SW_MINIMIZE); break;
    case DisplayInput::Kind::restored: ShowLocal(*d, SW_RESTORE); break;
    default: break;
    }
}

bool PollDisplay(ThreadQueue& queue) {
    if (!queue.usesDisplay) return false;
    // Input is read a few times per frame, not after every message of a busy queue.
    Clock::time_point now = Clock::now();
    if (now < queue.lastDisplayPoll + kDisplayPollSpacing) return false;
    queue.lastDisplayPoll = now;
    std::vector<DisplayInput> events;
    DisplayBridge::Poll(events);
    for (const DisplayInput& in : events) DeliverDisplayInput(in);
    return !events.empty();
}

bool HasFrameToPresent(ThreadQueue& queue) {
    for (Hwnd hwnd : queue.topLevels) {
        auto d = WindowManager::Find(hwnd);
        if (d && d->frameDirty && (d->style & WS_VISIBLE)) return true;
    }
    return false;
}

bool HasDrawingToDo(ThreadQueue& queue) { return !queue.paintPending.empty() || HasFrameToPresent(queue); }

Clock::time_point NextFrameDue(const ThreadQueue& queue) { return queue.lastPaint + kFrameInterval; }

// Paints what is invalid and presents what changed; with frame pacing only once the
// frame is due. False when nothing was painted.
bool DrawIfDue(ThreadQueue& queue, Pacing pacing) {
    if (!HasDrawingToDo(queue)) return false;
    Clock::time_point now = Clock::now();
    if (pacing == Pacing::frameRate && now < NextFrameDue(queue)) return false;
    bool painted = PaintPass(queue);
    PresentDirty(queue);
    queue.lastPaint = now;
    return painted;
}

bool Pump(Pacing pacing) {
    auto queue = WindowManager::CurrentQueue();
    for (;;) {
        if (WindowManager::RunOneSent(*queue)) continue;
        if (auto posted = WindowManager::PopPosted(*queue)) {
            DispatchPosted(*posted);
            continue;
        }
        if (queue->quit) {
            queue->quit = false;
            return false;
        }
        if (PollDisplay(*queue)) continue;
        if (DispatchDueTimer(*queue)) continue;
        // Painting may post messages (a leave notification): look at the queue again.
        if (DrawIfDue(*queue, pacing)) continue;
        return true;
    }
}

// Blocks until a message arrives, the next frame or timer is due, or the display needs a look.
void WaitForWork(ThreadQueue& queue) {
    if (queue.quit) return;
    std::optional<Clock::time_point> deadline;
    if (HasDrawingToDo(queue)) deadline = NextFrameDue(queue);
    if (auto timer = NextTimerDue(queue)) deadline = deadline ? std::min(*deadline, *timer) : *timer;
    if (queue.usesDisplay) {
        Clock::time_point poll = Clock::now() + kDisplayPoll;
        deadline = deadline ? std::min(*deadline, poll) : poll;
    }
    std::unique_lock lock(queue.mutex);
    auto arrived = [&] { return !queue.posted.empty() || !queue.sent.empty(); };
    if (deadline) {
        queue.arrived.wait_until(lock, *deadline, arrived);
    } else {
        queue.arrived.wait(lock, arrived);
    }
}

}  // namespace

void DispatchPosted(const PostedMessage& m) {
    WindowData* d = WindowManager::Local(m.hwnd);
    if (!d) return;
    if (m.msg == WM_KEYDOWN) {
        // The dialog keyboard: keys for a dialog or its controls work the dialog's commands.
        WindowData* top = TopLevelData(*d);
        if (top && IsDialogKind(*top)) {
            HandleDialogKey(*top, int(m.wParam));
            return;
        }
    }
    WindowManager::Dispatch(m.hwnd, m.msg, m.wParam, m.lParam);
}

void PostQuitMessage(int exitCode) {
    auto queue = WindowManager::CurrentQueue();
    queue->quit = true;
    queue->quitCode = exitCode;
}

bool PumpPendingMessages() {
    TopLevelPublication::ReleaseRetired();
    return Pump(Pacing::immediate);
}

bool PumpMessagesOnce() {
    TopLevelPublication::ReleaseRetired();
    WaitForWork(*WindowManager::CurrentQueue());
    return Pump(Pacing::frameRate);
}

bool PumpModalStep() {
    if (PumpMessagesOnce()) return true;
    PostQuitMessage(WindowManager::CurrentQueue()->quitCode);   // for the outer loop
    return false;
}

int RunMessageLoop() {
    while (PumpMessagesOnce()) {
    }
    TopLevelPublication::ReleaseRetired();
    return WindowManager::CurrentQueue()->quitCode;
}

void SetMainWindow(Hwnd hwnd) { WindowManager::CurrentQueue()->mainWindow = hwnd; }

Hwnd GetMainWindow() { return WindowManager::CurrentQueue()->mainWindow; }

}  // namespace ui
