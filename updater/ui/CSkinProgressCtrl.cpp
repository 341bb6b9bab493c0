/*
 * Paints a progress bar in two layers. WM_ERASEBKGND draws the track over the client area, and
 * WM_PAINT stretches the fill over it, one pixel in from the edges, to the length that the
 * position and range give. The non-client handlers keep the standard border from taking room or
 * being drawn.
 */
#include "updater/ui/CSkinProgressCtrl.h"

#include "platform/gfx/DcStateGuard.h"
#include "platform/gfx/Resources.h"
#include "platform/ui/Window.h"
#include "updater/ui/MulDiv.h"

CSkinProgressCtrl::CSkinProgressCtrl() {
    // When a picture cannot be loaded, its member stays a default-constructed bitmap.
    if (auto fill = gfx::LoadBitmapResource(kFillBitmapId)) m_bmpFill = std::move(*fill);
    if (auto track = gfx::LoadBitmapResource(kTrackBitmapId)) m_bmpTrack = std::move(*track);
}

ui::LResult CSkinProgressCtrl::WindowProc(uint32_t msg, ui::WParam wParam, ui::LParam lParam) {
    switch (msg) {
    case ui::WM_NCCALCSIZE:
        return OnNcCalcSize(wParam != 0, lParam);
    case ui::WM_NCPAINT:
        OnNcPaint();
        return 0;
    case ui::WM_PAINT:
        OnPaint();
        return 0;
    case ui::WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<gfx::Dc*>(wParam)) ? 1 : 0;
    default:
        return ui::ProgressCtrl::WindowProc(msg, wParam, lParam);
    }
}

ui::LResult CSkinProgressCtrl::OnNcCalcSize(bool bCalcValidRects, ui::LParam lpncsp) {
    if (!bCalcValidRects) return Default();
    // The proposed window rectangle stays the client rectangle: the border takes no room.
    auto* params = reinterpret_cast<ui::NcCalcSizeParams*>(lpncsp);
    if (params) params->rgrc[2] = params->rgrc[0];
    return 0;
}

void CSkinProgressCtrl::OnNcPaint() {
    // No frame is ever painted.
}

bool CSkinProgressCtrl::OnEraseBkgnd(gfx::Dc* pDC) {
    // Without a context nothing is drawn, yet the message still counts as handled.
    if (!pDC) return true;
    gfx::Rect rc = GetClientRect();
    int height = rc.bottom - rc.top;
    gfx::DcStateGuard restoreDC(*pDC);
    pDC->SetStretchBltMode(gfx::HALFTONE);
    gfx::Dc memDC;
    gfx::DcStateGuard restoreMemDC(memDC);
    memDC.SelectBitmap(&m_bmpTrack);
    // The track picture is read as 4 by 14 pixels: column 0 is the left edge, columns 1 and 2 the
    // middle, column 3 the right edge. In a client area 100 wide the middle is stretched to 98
    // pixels.
    pDC->StretchBlt(rc.left, rc.top, 1, height, memDC, 0, 0, 1, 14);
    pDC->StretchBlt(rc.left + 1, rc.top, rc.right - rc.left - 2, height, memDC, 1, 0, 2, 14);
    pDC->StretchBlt(rc.right - 1, rc.top, 1, height, memDC, 3, 0, 1, 14);
    return true;
}

void CSkinProgressCtrl::OnPaint() {
    ui::PaintDc dc(*this);
    ui::ProgressRange range;
    SendWindowMessage(ui::PBM_GETRANGE, 1, ui::LParam(&range));
    // Widened to 64 bits so that the differences below cannot overflow, even for a range spanning
    // all 32-bit values.
    int64_t low = range.iLow;
    int64_t high = range.iHigh;
    int64_t pos = GetPos();
    bool vertical = (GetStyle() & ui::PBS_VERTICAL) != 0;

    gfx::Dc memDC;
    gfx::DcStateGuard restoreMemDC(memDC);
    memDC.SelectBitmap(&m_bmpFill);
    gfx::Rect rc = GetClientRect();
    gfx::Rect inner{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    gfx::DcStateGuard restoreDC(dc.Dc());
    dc->SetStretchBltMode(gfx::HALFTONE);
    gfx::Rect fill = inner;
    if (vertical) {
        // A vertical bar grows upwards, so its top edge moves. With 100 pixels, range 0 to 200 and
        // position 50, the top drops by 75 and the lower 25 stay filled; a horizontal bar would
        // fill 25 from the left.
        fill.top = inner.top + MulDiv(inner.bottom - inner.top, high - pos, high - low);
    } else {
        fill.right = inner.left + MulDiv(inner.right - inner.left, pos - low, high - low);
    }
    // At the low end of the range the fill has no length, and nothing is drawn over the track.
    if (fill.right - fill.left > 0 && fill.bottom - fill.top > 0) {
        // The whole picture is squeezed into the filled part, so the full gradient shows at any
        // position.
        dc->StretchBlt(fill.left, fill.top, fill.right - fill.left, fill.bottom - fill.top, memDC, 0, 0,
                       m_bmpFill.Width(), m_bmpFill.Height());
    }
}
