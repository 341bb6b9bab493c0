#include "platform/ui/MessageLoop.h"
#include "platform/ui/TopLevelPublication.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/display/Display.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowGeometry.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/WindowVisibility.h"

namespace ui {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kDisplayPollSpacing = std::chrono::milliseconds(4);

enum class Pacing { immediate, frameRate };

void DeliverDisplayEvent(const display::Event& e) {
    const Hwnd window = e.window;
    WindowData* d = WindowManager::Local(window);
    if (!d) return;
    const bool left = e.button == display::buttonLeft;
    switch (e.kind) {
    case display::EventKind::mouseMove:
        InputMouseMove(window, e.x, e.y);
        break;
    case display::EventKind::mouseDown:
        if (left) InputMouseButton(window, e.x, e.y, true);
        break;
    case display::EventKind::mouseUp:
        if (left) InputMouseButton(window, e.x, e.y, false);
        break;
    case display::EventKind::mouseLeave:
        InputMouseLeave(window);
        break;
    case display::EventKind::keyDown:
        InputKeyDown(window, e.key);
        break;
    case display::EventKind::closeRequest:
        PostWindowMessage(window, WM_CLOSE, 0, 0);
        break;
    case display::EventKind::exposed:
        d->frameDirty = true;
        break;
    case display::EventKind::minimized:
        WindowVisibility::Show(*d, SW_MINIMIZE);
        break;
    case display::EventKind::restored:
        WindowVisibility::Show(*d, SW_RESTORE);
        break;
    default:
        break;
    }
}

// A display without input (headless) is not asked for any, unless a frame waits to be saved.
bool PollDisplay(ThreadQueue& queue) {
    if (!queue.usesDisplay || !display::WantsPolling()) return false;
    // Input is read a few times per frame, not after every message of a busy queue.
    Clock::time_point now = Clock::now();
    if (now < queue.lastDisplayPoll + kDisplayPollSpacing) return false;
    queue.lastDisplayPoll = now;
    std::vector<display::Event> events;
    display::PollEvents(events);
    for (const display::Event& e : events) DeliverDisplayEvent(e);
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

bool HasFrameWork(ThreadQueue& queue) { return HasDrawingToDo(queue) || HasFrameTimers(queue); }

// One frame: the frame timers tick, then what is invalid is painted and what changed
// presented. With frame pacing only once the frame clock says the frame is due; painting
// without pacing happens at once, and the timers still tick only on the clock. False when
// no timer ticked and nothing was painted.
bool RunFrameIfDue(ThreadQueue& queue, Pacing pacing) {
    const Clock::time_point now = Clock::now();
    const bool due = queue.frames.IsDue(now);
    if (pacing == Pacing::frameRate && !due) return false;
    const bool ticked = due && DispatchFrameTimers(queue);
    bool painted = false;
    if (HasDrawingToDo(queue)) {
        painted = PaintPass(queue);
        PresentDirty(queue);
    } else if (!ticked) {
        return false;
    }
    queue.frames.FrameDone(now);
    return ticked || painted;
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
        // Ticks and painting may post messages (a leave notification): look at the queue again.
        if (RunFrameIfDue(*queue, pacing)) continue;
        return true;
    }
}

// Blocks until a message arrives, the next frame or timer is due, or the display needs a look.
void WaitForWork(ThreadQueue& queue) {
    if (queue.quit) return;
    std::optional<Clock::time_point> deadline;
    if (HasFrameWork(queue)) deadline = queue.frames.NextFrame();
    if (auto timer = NextTimerDue(queue)) deadline = deadline ? std::min(*deadline, *timer) : *timer;
    if (queue.usesDisplay) {
        // A thread that shows windows looks at the display once per frame of its frame
        // clock, so while frames run the look costs no wake-up of its own.
        const Clock::time_point now = Clock::now();
        const Clock::time_point frame = queue.frames.NextFrame();
        const Clock::time_point look = frame > now ? frame : now + FrameClock::kInterval;
        deadline = deadline ? std::min(*deadline, look) : look;
    }
    thread::MutexLock lock(queue.mutex);
    while (queue.posted.empty() && queue.sent.empty()) {
        if (!deadline) {
            queue.arrived.wait(queue.mutex);
        } else if (queue.arrived.wait_until(queue.mutex, *deadline) == std::cv_status::timeout) {
            break;
        }
    }
}

}  // namespace

void DispatchPosted(const PostedMessage& m) {
    WindowData* d = WindowManager::Local(m.hwnd);
    if (!d) return;
    if (m.msg == WM_KEYDOWN) {
        // The dialog keyboard: keys for a dialog or its controls work the dialog's commands.
        WindowData* top = WindowGeometry::TopLevelOf(*d);
        if (top && top->behaviour->UsesDialogKeys()) {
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
    PostQuitMessage(WindowManager::CurrentQueue()->quitCode);  // for the outer loop
    return false;
}

int RunMessageLoop() {
    while (PumpMessagesOnce()) {}
    TopLevelPublication::ReleaseRetired();
    return WindowManager::CurrentQueue()->quitCode;
}

void SetMainWindow(Hwnd hwnd) { WindowManager::CurrentQueue()->mainWindow = hwnd; }

Hwnd GetMainWindow() { return WindowManager::CurrentQueue()->mainWindow; }

}  // namespace ui
