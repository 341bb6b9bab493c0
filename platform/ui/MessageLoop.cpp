#include "platform/ui/MessageLoop.h"

#include "platform/ui/DisplayBridge.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

namespace {

// How long a UI thread that shows windows waits on the display before looking at its
// queue again; senders wake it earlier.
constexpr int kDisplayWaitMs = 100;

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
    {
        std::lock_guard lock(queue.mutex);
        if (!queue.usesDisplay) return false;
    }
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

bool HasLocalWork(ThreadQueue& queue) {
    return queue.quit || !queue.paintPending.empty() || HasFrameToPresent(queue);
}

void WaitForWork(ThreadQueue& queue) {
    {
        std::unique_lock lock(queue.mutex);
        if (!queue.posted.empty() || !queue.sent.empty()) return;
        if (!queue.usesDisplay) {
            queue.arrived.wait(lock, [&] { return !queue.posted.empty() || !queue.sent.empty(); });
            return;
        }
    }
    DisplayBridge::Wait(kDisplayWaitMs);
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
        if (PaintPass(*queue)) continue;
        PresentDirty(*queue);
        return true;
    }
}

bool PumpMessagesOnce() {
    auto queue = WindowManager::CurrentQueue();
    if (!HasLocalWork(*queue)) WaitForWork(*queue);
    return PumpPendingMessages();
}

bool PumpModalStep() {
    if (PumpMessagesOnce()) return true;
    PostQuitMessage(WindowManager::CurrentQueue()->quitCode);   // for the outer loop
    return false;
}

int RunMessageLoop() {
    while (PumpMessagesOnce()) {
    }
    return WindowManager::CurrentQueue()->quitCode;
}

void SetMainWindow(Hwnd hwnd) { WindowManager::CurrentQueue()->mainWindow = hwnd; }

Hwnd GetMainWindow() { return WindowManager::CurrentQueue()->mainWindow; }

}  // namespace ui
