/*
 * Draws a label as text over its parent's background. PreSubclassWindow makes the control
 * owner-drawn, so its painting goes through DrawItem, which copies the background first and then
 * writes the caption.
 */
#include "updater/ui/CSkinStatic.h"

#include "platform/gfx/DcStateGuard.h"
#include "platform/ui/WindowApi.h"
#include "updater/ui/TransparentChildren.h"

ui::LResult CSkinStatic::WindowProc(uint32_t msg, ui::WParam wParam, ui::LParam lParam) {
    if (msg == ui::WM_ERASEBKGND) return OnEraseBkgnd(reinterpret_cast<gfx::Dc*>(wParam)) ? 1 : 0;
    return ui::Static::WindowProc(msg, wParam, lParam);
}

void CSkinStatic::PreSubclassWindow() {
    ui::Static::PreSubclassWindow();
    TagTransparentChild(m_hWnd);
    ModifyStyle(0, ui::SS_OWNERDRAW);
}

void CSkinStatic::DrawItem(ui::DrawItemRecord* lpDrawItemStruct) {
    gfx::Dc* dc = lpDrawItemStruct->hDC;
    DrawParentBackground(m_hWnd, dc);
    std::string text = GetCaption();
    gfx::Rect rect = GetClientRect();
    gfx::DcStateGuard restoreDC(*dc);
    dc->SetBkMode(gfx::TRANSPARENT);
    // With no font set on the control, the one already selected in the context is used.
    if (const gfx::Font* font = GetFont()) dc->SelectFont(font);
    dc->SetTextColor(m_crText);
    // One line at the top-left corner, clipped, mnemonic prefixes processed.
    dc->DrawFormattedText(text, rect, gfx::DT_SINGLELINE);
}

bool CSkinStatic::OnEraseBkgnd(gfx::Dc* pDC) {
    (void)pDC;
    // Claims the erase as done; DrawItem supplies the background.
    return true;
}
