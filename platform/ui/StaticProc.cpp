/*
 * Class procedure for a text label. WM_SETTEXT is passed to DefProc and followed by a redraw, and
 * WM_PAINT either draws the stored text or sends the parent a draw request, depending on the
 * style. All state is in WindowData, so nothing is kept here between messages.
 */
#include "platform/ui/Window.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

namespace {

unsigned TextFlags(uint32_t style) {
    unsigned flags = gfx::DT_WORDBREAK;
    // Masks first, because other style bits share the same word and would keep the cases from
    // matching.
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: flags |= gfx::DT_CENTER; break;
    case SS_RIGHT: flags |= gfx::DT_RIGHT; break;
    default: break;
    }
    if (style & SS_NOPREFIX) flags |= gfx::DT_NOPREFIX;
    return flags;
}

void PaintText(WindowData& d, gfx::Dc& dc) {
    gfx::Rect r{0, 0, d.ClientWidth(), d.ClientHeight()};
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor((d.style & WS_DISABLED) ? gfx::Rgb(109, 109, 109) : gfx::Rgb(0, 0, 0));
    dc.DrawText(d.text, r, TextFlags(d.style));
}

}  // namespace

LResult StaticProc(WindowData& d, uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_SETTEXT: {
        // DefProc handles the text before the label is invalidated; its result is held so that the
        // sender still receives it.
        LResult result = DefProc(d, msg, wParam, lParam);
        InvalidateLocal(d, nullptr, true);   // a text change redraws the whole label
        return result;
    }
    case WM_PAINT: {
        PaintDc dc(d.hwnd);
        if ((d.style & SS_TYPEMASK) == SS_OWNERDRAW) {
            SendDrawItem(d, ODT_STATIC, 0, dc.Dc());
        } else {
            PaintText(d, dc.Dc());
        }
        return 0;
    }
    default:
        return DefProc(d, msg, wParam, lParam);
    }
}

}  // namespace ui
