/*
 * Changes whether windows are visible, minimized or enabled, and keeps the style bits, messages,
 * display and publication in step. The style bit is changed before its message goes out, so
 * handlers already see the new state. A top-level window is opened on the display when it is first
 * shown and stays open while hidden, whereas a child just marks its frame for redrawing.
 */
#include "platform/ui/WindowVisibility.h"

#include "platform/display/Display.h"
#include "platform/text/Text.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TopLevelPublication.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

void WindowVisibility::OpenOnDisplay(WindowData& data) {
    if (data.displayOpen) return;
    const gfx::Icon* icon = data.iconBig.IsEmpty() ? nullptr : &data.iconBig;
    // On failure displayOpen stays false, so the next change from hidden to visible tries again.
    if (!display::Open(data.hwnd, data.windowRect.Width(), data.windowRect.Height(), text::ToUtf8(data.text), icon)) {
        return;
    }
    data.displayOpen = true;
    data.queue->usesDisplay = true;
}

void WindowVisibility::Hide(WindowData& d) {
    d.style &= ~WS_VISIBLE;
    WindowManager::Dispatch(d.hwnd, WM_SHOWWINDOW, 0, 0);
    if (d.IsTopLevel()) {
        if (d.displayOpen) display::Hide(d.hwnd);
        if (d.publication) d.publication->SetVisible(false);
    } else {
        MarkFrameDirty(d);
    }
}

bool WindowVisibility::Show(WindowData& d, int command) {
    bool wasVisible = (d.style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        if (!wasVisible) return false;
        Hide(d);
        return true;
    }
    bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED;
    bool iconicChanged = false;
    // Plain showing leaves the minimized state alone: SW_SHOW on a minimized window keeps it so,
    // while SW_RESTORE or SW_SHOWNORMAL clears it.
    if (minimize != d.iconic && (minimize || command == SW_RESTORE || command == SW_SHOWNORMAL)) {
        d.iconic = minimize;
        iconicChanged = true;
    }
    if (!wasVisible) {
        d.style |= WS_VISIBLE;
        WindowManager::Dispatch(d.hwnd, WM_SHOWWINDOW, 1, 0);
        InvalidateTree(d);
        if (d.IsTopLevel()) {
            OpenOnDisplay(d);
            if (d.displayOpen) display::Show(d.hwnd);
            if (d.publication) d.publication->SetVisible(true);
        }
    } else if (iconicChanged) {
        InvalidateLocal(d, nullptr, true);
    }
    // Comes after the opening above, so a window first shown with SW_SHOWMINIMIZED already exists
    // on the display.
    if (iconicChanged && d.iconic && d.displayOpen) display::Minimize(d.hwnd);
    MarkFrameDirty(d);
    return wasVisible;
}

bool WindowVisibility::IsVisible(const WindowData& data) {
    const WindowData* d = &data;
    std::shared_ptr<WindowData> hold;
    while (d) {
        if (!(d->style & WS_VISIBLE)) return false;
        if (!d->parent) return true;
        // `hold` keeps the parent's record alive while `d` points into it. A parent that is gone
        // ends the loop, and the window counts as not visible.
        hold = WindowManager::Find(d->parent);
        d = hold.get();
    }
    return false;
}

bool WindowVisibility::Enable(WindowData& d, bool enable) {
    bool wasDisabled = (d.style & WS_DISABLED) != 0;
    // True when the state is already as asked, for example disabled with `enable` false; no
    // message is sent then.
    if (wasDisabled == !enable) return wasDisabled;
    d.style = enable ? (d.style & ~WS_DISABLED) : (d.style | WS_DISABLED);
    // A disabled window gives up the mouse capture before it hears of the change.
    if (!enable && d.queue->capture == d.hwnd) d.queue->capture = 0;
    WindowManager::Dispatch(d.hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    d.behaviour->EnabledChanged();
    return wasDisabled;
}

}  // namespace ui
