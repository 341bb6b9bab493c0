/*
 * Draws a push button from a strip of four equal frames and tracks whether the mouse is over it.
 * PreSubclassWindow makes the button owner-drawn and loads the strip, and DrawItem then picks a
 * frame from the item state and m_bHover. The mouse handlers change m_bHover and invalidate the
 * button, which leads to the next DrawItem.
 */
#include "updater/ui/CSkinButton.h"

#include "platform/gfx/DcStateGuard.h"
#include "platform/gfx/Resources.h"
#include "platform/ui/WindowApi.h"
#include "updater/ui/TransparentChildren.h"

ui::LResult CSkinButton::WindowProc(uint32_t msg, ui::WParam wParam, ui::LParam lParam) {
    switch (msg) {
    case ui::WM_MOUSEMOVE:
        OnMouseMove(uint32_t(wParam), {ui::GetXLParam(lParam), ui::GetYLParam(lParam)});
        return 0;
    case ui::WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<gfx::Dc*>(wParam)) ? 1 : 0;
    case ui::WM_MOUSELEAVE:
        return OnMouseLeave(wParam, lParam);
    default:
        return ui::Button::WindowProc(msg, wParam, lParam);
    }
}

void CSkinButton::PreSubclassWindow() {
    ui::Button::PreSubclassWindow();
    ModifyStyle(0, ui::BS_OWNERDRAW);
    TagTransparentChild(m_hWnd);
    if (auto skin = gfx::LoadBitmapResource(kSkinBitmapId)) m_bmpSkin = std::move(*skin);
    // One frame of the strip is the button's size, whatever the template said.
    SetWindowPos(0, 0, 0, m_bmpSkin.Width() / 4, m_bmpSkin.Height(),
                 ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

void CSkinButton::DrawItem(ui::DrawItemRecord* lpDrawItemStruct) {
    gfx::Dc* dc = lpDrawItemStruct->hDC;
    DrawParentBackground(m_hWnd, dc);
    gfx::Rect rect = lpDrawItemStruct->rcItem;
    int frameWidth = m_bmpSkin.Width() / 4;
    int frameHeight = m_bmpSkin.Height();

    // The guards are declared after the contexts they watch, so they are destroyed first.
    gfx::DcStateGuard restoreDC(*dc);
    gfx::Dc memDC;
    gfx::DcStateGuard restoreMemDC(memDC);
    memDC.SelectBitmap(&m_bmpSkin);
    uint32_t state = lpDrawItemStruct->itemState;
    int frame = 0;
    // The order sets the priority: disabled beats pressed, and pressed beats mouse over.
    if (state & ui::ODS_DISABLED) {
        frame = 3;
    } else if (state & ui::ODS_SELECTED) {
        frame = 2;
    } else if (m_bHover) {
        frame = 1;
    }
    // The frame is cut out by its horizontal offset: in a strip 400 pixels wide a frame is 100, so
    // pressed starts at x = 200.
    dc->TransparentBlt(0, 0, rect.Width(), rect.Height(), memDC, frame * frameWidth, 0, frameWidth, frameHeight,
                       kTransparentColor);

    std::string text = GetCaption();
    if (!text.empty()) {
        dc->SetBkMode(gfx::TRANSPARENT);
        // The caption moves one pixel right and down while pressed.
        if (state & ui::ODS_SELECTED) rect.Offset(1, 1);
        dc->DrawFormattedText(text, rect, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    }
}

void CSkinButton::OnMouseMove(uint32_t nFlags, gfx::Point point) {
    (void)nFlags;
    (void)point;
    // A leave request is used up by one WM_MOUSELEAVE, so it is made again at each entry. m_bHover
    // takes the call's result: if tracking fails the button does not stay lit, and the next move
    // tries again.
    if (!m_bHover) {
        ui::TrackMouseEventRecord tme;
        tme.cbSize = 16;
        tme.dwFlags = ui::TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 1;
        m_bHover = ui::TrackMouseEvent(&tme);
        Invalidate(false);
    }
    Default();  // keeps the button's own press handling
}

bool CSkinButton::OnEraseBkgnd(gfx::Dc* pDC) {
    (void)pDC;
    // Reports the background as erased, because DrawItem paints the parent's background itself.
    return true;
}

ui::LResult CSkinButton::OnMouseLeave(ui::WParam wParam, ui::LParam lParam) {
    (void)wParam;
    (void)lParam;
    m_bHover = false;
    Invalidate(false);
    return 0;
}
