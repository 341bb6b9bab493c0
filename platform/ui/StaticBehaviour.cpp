/*
 * Paints a text label, or has the parent paint it when the style says owner-drawn. Handle takes
 * only WM_PAINT and leaves the rest to WindowBehaviour; Paint then picks the route from the style,
 * which is read afresh at each paint.
 */
#include "platform/ui/StaticBehaviour.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowData.h"

namespace ui {

namespace {

unsigned TextFlags(uint32_t style) {
    unsigned flags = gfx::DT_WORDBREAK;
    // The type is one value within the masked bits, not a set of flags, so it is compared whole.
    // Types without a case keep the default left alignment.
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        flags |= gfx::DT_CENTER;
        break;
    case SS_RIGHT:
        flags |= gfx::DT_RIGHT;
        break;
    default:
        break;
    }
    if (style & SS_NOPREFIX) flags |= gfx::DT_NOPREFIX;
    return flags;
}

}  // namespace

void StaticBehaviour::PaintText(gfx::Dc& dc) {
    const WindowData& d = Data();
    gfx::Rect r{0, 0, d.ClientWidth(), d.ClientHeight()};
    // Transparent mode keeps the erased background visible between the glyphs.
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor((d.style & WS_DISABLED) ? gfx::Rgb(109, 109, 109) : gfx::Rgb(0, 0, 0));
    dc.DrawFormattedText(d.text, r, TextFlags(d.style));
}

void StaticBehaviour::Paint() {
    PaintDc dc(Data().hwnd);
    if ((Data().style & SS_TYPEMASK) == SS_OWNERDRAW) {
        AskParentToDraw(ODT_STATIC, 0, dc.Dc());
    } else {
        PaintText(dc.Dc());
    }
}

LResult StaticBehaviour::Handle(uint32_t msg, WParam wParam, LParam lParam) {
    if (msg != WM_PAINT) return WindowBehaviour::Handle(msg, wParam, lParam);
    Paint();
    return 0;
}

}  // namespace ui
