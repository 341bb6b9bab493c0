/*
 * Turns mouse and key input for a top-level window into window messages. A mouse event is dropped
 * if the window is disabled or is not a top-level one; otherwise the point is hit-tested, the
 * hover window updated and the message dispatched to the capture window or the one hit. Keys
 * become dialog commands or a plain WM_KEYDOWN. Hover and button state are kept in the top-level
 * window's data and the capture in its queue, so events must be fed in the order they happened.
 */
#include "platform/ui/Input.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowGeometry.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

namespace {

struct Hit {
    Hwnd hwnd = 0;
    gfx::Point client{};  // the point in the hit window's client coordinates
};

// The deepest visible child under a point given in `d`'s client coordinates.
Hit HitTest(WindowData& d, gfx::Point p) {
    // The list runs from the top of the Z order down, so the first match wins. Disabled children
    // match too: they swallow the click instead of letting it through to what lies beneath.
    for (Hwnd child : d.children) {
        auto c = WindowManager::Find(child);
        if (!c || !(c->style & WS_VISIBLE) || !c->windowRect.Contains(p)) continue;
        // Child rectangles are in the parent's client coordinates: x 50 over a child whose client
        // area starts at 30 becomes 20.
        return HitTest(*c, {p.x - c->clientRect.left, p.y - c->clientRect.top});
    }
    return {d.hwnd, p};
}

gfx::Point ToClientOf(WindowData& top, Hwnd target, gfx::Point topClient) {
    WindowData* t = WindowManager::Local(target);
    if (!t) return topClient;
    gfx::Point topOrigin = WindowGeometry::ClientOriginOnScreen(top);
    gfx::Point targetOrigin = WindowGeometry::ClientOriginOnScreen(*t);
    // Goes through screen coordinates, so it works at any nesting depth. The result is negative
    // when the mouse is left of or above a capturing window.
    return {topClient.x + topOrigin.x - targetOrigin.x, topClient.y + topOrigin.y - targetOrigin.y};
}

bool AcceptsInput(Hwnd hwnd) {
    WindowData* d = WindowManager::Local(hwnd);
    return d && !(d->style & WS_DISABLED);
}

WindowData* UsableTop(Hwnd topLevel) {
    WindowData* top = WindowManager::Local(topLevel);
    if (!top || top->parent || (top->style & WS_DISABLED)) return nullptr;  // a modal box disables its owner
    return top;
}

void SetHover(WindowData& top, Hwnd hwnd) {
    if (top.hover == hwnd) return;
    Hwnd old = top.hover;
    // Stored before the leave is posted; 0 means the mouse is over no window.
    top.hover = hwnd;
    if (old) PostLeaveIfTracked(old);
}

// Sends a mouse message to the capture window or the window under the point.
void SendMouse(WindowData& top, uint32_t msg, gfx::Point p) {
    Hit hit = HitTest(top, p);
    // Hover follows the window really under the point, even during capture or when that window is
    // disabled.
    SetHover(top, hit.hwnd);
    Hwnd capture = top.queue->capture;
    Hwnd target = hit.hwnd;
    gfx::Point at = hit.client;
    if (capture && WindowManager::Local(capture)) {
        target = capture;
        at = ToClientOf(top, capture, p);
    }
    if (!AcceptsInput(target)) return;
    WParam keys = top.lButtonDown ? MK_LBUTTON : 0;
    WindowManager::Dispatch(target, msg, keys, PointToLParam(at.x, at.y));
}

}  // namespace

void PostLeaveIfTracked(Hwnd hwnd) {
    WindowData* d = WindowManager::Local(hwnd);
    if (!d || !d->leaveTracked) return;
    // One request yields one WM_MOUSELEAVE; the window has to ask again for the next.
    d->leaveTracked = false;
    PostWindowMessage(hwnd, WM_MOUSELEAVE, 0, 0);
}

void InputMouseMove(Hwnd topLevel, int x, int y) {
    if (WindowData* top = UsableTop(topLevel)) SendMouse(*top, WM_MOUSEMOVE, {x, y});
}

void InputMouseButton(Hwnd topLevel, int x, int y, bool down) {
    WindowData* top = UsableTop(topLevel);
    if (!top) return;
    // Set before SendMouse, which derives the key flags from it: a press carries MK_LBUTTON, a
    // release does not.
    top->lButtonDown = down;
    SendMouse(*top, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, {x, y});
}

void InputMouseLeave(Hwnd topLevel) {
    // UsableTop is not used here, so a window disabled by a modal box still loses its hover.
    WindowData* top = WindowManager::Local(topLevel);
    if (top) SetHover(*top, 0);
}

void HandleDialogKey(WindowData& top, int virtualKey) {
    Hwnd hwnd = top.hwnd;
    if (virtualKey == VK_ESCAPE) {
        WindowManager::Dispatch(hwnd, WM_COMMAND, MakeWParam(uint16_t(IDCANCEL), BN_CLICKED),
                                LParam(GetDlgItem(hwnd, IDCANCEL)));
    } else if (virtualKey == VK_RETURN) {
        int id = top.behaviour->DefaultCommandId();
        WindowManager::Dispatch(hwnd, WM_COMMAND, MakeWParam(uint16_t(id), BN_CLICKED), LParam(GetDlgItem(hwnd, id)));
    } else {
        WindowManager::Dispatch(hwnd, WM_KEYDOWN, WParam(virtualKey), 0);
    }
}

void InputKeyDown(Hwnd topLevel, int virtualKey) {
    WindowData* top = UsableTop(topLevel);
    if (!top) return;
    if (top->behaviour->UsesDialogKeys()) {
        HandleDialogKey(*top, virtualKey);
    } else {
        WindowManager::Dispatch(topLevel, WM_KEYDOWN, WParam(virtualKey), 0);
    }
}

int GetLeaveRequestCount(Hwnd hwnd) {
    WindowData* d = WindowManager::Local(hwnd);
    return d ? d->leaveRequests : 0;
}

bool IsLeaveTracked(Hwnd hwnd) {
    WindowData* d = WindowManager::Local(hwnd);
    return d && d->leaveTracked;
}

}  // namespace ui
