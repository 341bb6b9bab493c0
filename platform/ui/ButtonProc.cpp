/*
 * Handles a push button's messages as a plain procedure, with the pushed flag held in the window's
 * own data. The flag rises on a press, follows the pointer while this window has the capture, and
 * falls on release; a release inside then sends the click to the parent. Painting reads the flag
 * and either asks the parent to draw or uses the plain look.
 */
#include "platform/ui/Window.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

namespace {

bool IsOwnerDraw(const WindowData& d) { return (d.style & BS_TYPEMASK) == BS_OWNERDRAW; }

void SetPushed(WindowData& d, bool pushed) {
    // Only a real change invalidates, so repeated moves inside the button cost no repaint.
    if (d.pushed == pushed) return;
    d.pushed = pushed;
    InvalidateLocal(d, nullptr, true);
}

bool ContainsClientPoint(const WindowData& d, LParam point) {
    gfx::Point p{GetXLParam(point), GetYLParam(point)};
    return gfx::Rect{0, 0, d.ClientWidth(), d.ClientHeight()}.Contains(p);
}

void NotifyClicked(WindowData& d) {
    Hwnd hwnd = d.hwnd;
    Hwnd parent = d.parent ? d.parent : d.owner;
    // The identifier travels in the low word, cut to 16 bits, and the notification code in the
    // high word.
    WindowManager::Dispatch(parent, WM_COMMAND, MakeWParam(uint16_t(d.id), BN_CLICKED), LParam(hwnd));
}

// The plain look: face, a thin frame, the caption centred (moved by one pixel while pressed).
void PaintPlain(WindowData& d, gfx::Dc& dc) {
    gfx::Rect r{0, 0, d.ClientWidth(), d.ClientHeight()};
    gfx::Color frame = (d.style & WS_DISABLED) ? gfx::Rgb(191, 191, 191) : gfx::Rgb(112, 112, 112);
    dc.FillSolidRect({r.left, r.top, r.right, r.top + 1}, frame);
    dc.FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, frame);
    dc.FillSolidRect({r.left, r.top, r.left + 1, r.bottom}, frame);
    // Edges lie one past the last pixel: for a button 80 by 24 this strip covers column 79 only.
    dc.FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, frame);
    // For that same button the caption's rectangle becomes 1, 1, 81, 25 while pressed.
    if (d.pushed) r.Offset(1, 1);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor((d.style & WS_DISABLED) ? gfx::Rgb(160, 160, 160) : gfx::Rgb(0, 0, 0));
    dc.DrawText(d.text, r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
}

}  // namespace

LResult ButtonProc(WindowData& d, uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_LBUTTONDOWN:
        if (d.style & WS_DISABLED) return 0;
        SetCapture(d.hwnd);
        SetPushed(d, true);
        return 0;
    case WM_MOUSEMOVE:
        if (d.queue->capture == d.hwnd) SetPushed(d, ContainsClientPoint(d, lParam));
        return 0;
    case WM_LBUTTONUP: {
        // Without the capture the press did not start here, or it was taken away, so the release
        // is no click.
        if (d.queue->capture != d.hwnd) return 0;
        ReleaseCapture();
        bool click = d.pushed && ContainsClientPoint(d, lParam);
        SetPushed(d, false);
        // Comes last, so the parent's handler finds the button up, and nothing here reads d after
        // that handler has run.
        if (click) NotifyClicked(d);
        return 0;
    }
    case BM_GETSTATE:
        return d.pushed ? BST_PUSHED : 0;
    case BM_SETSTATE:
        SetPushed(d, wParam != 0);
        return 0;
    case BM_CLICK:
        if (!(d.style & WS_DISABLED)) NotifyClicked(d);
        return 0;
    case WM_SETTEXT: {
        // The default processing goes first, and the redraw is requested once it has dealt with
        // the text.
        LResult result = DefProc(d, msg, wParam, lParam);
        InvalidateLocal(d, nullptr, true);
        return result;
    }
    case WM_PAINT: {
        PaintDc dc(d.hwnd);
        if (IsOwnerDraw(d)) {
            SendDrawItem(d, ODT_BUTTON, d.pushed ? ODS_SELECTED : 0, dc.Dc());
        } else {
            PaintPlain(d, dc.Dc());
        }
        return 0;
    }
    default:
        return DefProc(d, msg, wParam, lParam);
    }
}

}  // namespace ui
