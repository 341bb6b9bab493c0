/*
 * Turns mouse, state and paint messages for one push button into a pushed flag, redraws and a
 * click command. A press captures the mouse and raises the flag, moves during the capture make the
 * flag follow the pointer, and the release ends the capture and may report a click. The flag
 * changes only through SetPushed, so each change brings a redraw.
 */
#include "platform/ui/ButtonBehaviour.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowData.h"
#include "platform/ui/WindowManager.h"

namespace ui {

void ButtonBehaviour::SetPushed(bool pushed) {
    // Mouse moves during a press mostly repeat the same state; returning here spares a repaint for
    // each.
    if (m_pushed == pushed) return;
    m_pushed = pushed;
    Invalidate();
}

bool ButtonBehaviour::IsDisabled() const { return (Data().style & WS_DISABLED) != 0; }

bool ButtonBehaviour::HasCapture() const { return Data().queue->capture == Data().hwnd; }

bool ButtonBehaviour::ContainsClientPoint(LParam point) const {
    gfx::Point p{GetXLParam(point), GetYLParam(point)};
    return gfx::Rect{0, 0, Data().ClientWidth(), Data().ClientHeight()}.Contains(p);
}

void ButtonBehaviour::NotifyClicked() {
    const WindowData& d = Data();
    // A button without a parent reports to its owner instead.
    Hwnd parent = d.parent ? d.parent : d.owner;
    WindowManager::Dispatch(parent, WM_COMMAND, MakeWParam(uint16_t(d.id), BN_CLICKED), LParam(d.hwnd));
}

// The plain look: face, a thin frame, the caption centred (moved by one pixel while pressed).
void ButtonBehaviour::PaintPlain(gfx::Dc& dc) {
    const WindowData& d = Data();
    gfx::Rect r{0, 0, d.ClientWidth(), d.ClientHeight()};
    gfx::Color frame = IsDisabled() ? gfx::Rgb(191, 191, 191) : gfx::Rgb(112, 112, 112);
    dc.FillSolidRect({r.left, r.top, r.right, r.top + 1}, frame);
    dc.FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, frame);
    dc.FillSolidRect({r.left, r.top, r.left + 1, r.bottom}, frame);
    dc.FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, frame);
    // Shifted after the frame is drawn, so only the caption moves.
    if (m_pushed) r.Offset(1, 1);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(IsDisabled() ? gfx::Rgb(160, 160, 160) : gfx::Rgb(0, 0, 0));
    dc.DrawFormattedText(d.text, r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
}

void ButtonBehaviour::Paint() {
    PaintDc dc(Data().hwnd);
    if ((Data().style & BS_TYPEMASK) == BS_OWNERDRAW) {
        AskParentToDraw(ODT_BUTTON, m_pushed ? ODS_SELECTED : 0, dc.Dc());
    } else {
        PaintPlain(dc.Dc());
    }
}

LResult ButtonBehaviour::Handle(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (IsDisabled()) return 0;
        SetCapture(Data().hwnd);
        SetPushed(true);
        return 0;
    case WM_MOUSEMOVE:
        // Leaving the button while holding it lets it spring up, and coming back presses it again.
        if (HasCapture()) SetPushed(ContainsClientPoint(lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!HasCapture()) return 0;
        ReleaseCapture();
        // Read before SetPushed clears the flag. The position is tested again because the pointer
        // may have moved since the last move message, and BM_SETSTATE may have lowered the flag
        // meanwhile.
        bool click = m_pushed && ContainsClientPoint(lParam);
        SetPushed(false);
        if (click) NotifyClicked();
        return 0;
    }
    case BM_GETSTATE:
        return m_pushed ? BST_PUSHED : 0;
    case BM_SETSTATE:
        SetPushed(wParam != 0);
        return 0;
    case BM_CLICK:
        // Reports a click without touching the capture or the pushed look.
        if (!IsDisabled()) NotifyClicked();
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    default:
        return WindowBehaviour::Handle(msg, wParam, lParam);
    }
}

}  // namespace ui
