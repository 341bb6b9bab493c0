// The update window's painting: the composed background, the window's own paint,
// and the background service for its transparent children.
#include "platform/gfx/DcStateGuard.h"
#include "platform/ui/Window.h"
#include "updater/window/CUpdateDlg.h"
#include "updater/ui/TransparentChildren.h"

void CUpdateDlg::RebuildBackground() {
    // The surface is recomposed at every size change, also for an unchanged size.
    gfx::Dc tempDC;
    gfx::DcStateGuard restoreTempDC(tempDC);
    tempDC.SelectBitmap(&m_bmpBackground);
    gfx::Rect rc = GetClientRect();
    if (m_pMemDC) {
        m_pMemDC->SelectBitmap(m_pOldBitmap);
        m_pMemBitmap.reset();
        m_pMemDC.reset();
        m_pOldBitmap = nullptr;
    }
    m_pMemDC = std::make_unique<gfx::Dc>();
    m_pMemBitmap = std::make_unique<gfx::Bitmap>(rc.Width(), rc.Height());
    m_pOldBitmap = m_pMemDC->SelectBitmap(m_pMemBitmap.get());
    // The picture 1:1 at the top-left corner, neither stretched nor tiled.
    m_pMemDC->BitBlt(0, 0, rc.Width(), rc.Height(), tempDC, 0, 0, gfx::SRCCOPY);
    RefreshTransparentChildren(m_hWnd);
}

void CUpdateDlg::OnPaint() {
    ui::PaintDc dc(*this);
    gfx::Rect rc = GetClientRect();
    if (IsIconic()) {
        SendWindowMessage(ui::WM_ICONERASEBKGND, ui::WParam(&dc.Dc()), 0);
        int x = (rc.Width() - gfx::kSystemIconSize + 1) / 2;
        int y = (rc.Height() - gfx::kSystemIconSize + 1) / 2;
        dc->DrawIcon(x, y, m_hIcon);
        return;
    }
    // Children lie outside the window's own painting and paint themselves.
    if (m_pMemDC) dc->BitBlt(0, 0, rc.Width(), rc.Height(), *m_pMemDC, 0, 0, gfx::SRCCOPY);
}

bool CUpdateDlg::OnEraseBkgnd(gfx::Dc* pDC) {
    (void)pDC;  // OnPaint covers the whole client area
    return true;
}

void CUpdateDlg::OnSize(std::uint32_t nType, int cx, int cy) {
    (void)nType;
    (void)cx;
    (void)cy;
    Default();
    RebuildBackground();
    Invalidate(false);
}

ui::LResult CUpdateDlg::OnQueryDragIcon() { return ui::LResult(&m_hIcon); }

ui::LResult CUpdateDlg::OnDrawChildBkgnd(ui::WParam wParam, ui::LParam lParam) {
    CopyParentBackground(ui::Hwnd(lParam), m_pMemDC.get(), reinterpret_cast<gfx::Dc*>(wParam));
    return 1;
}
