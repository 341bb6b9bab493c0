#include "updater/ui/TransparentChildren.h"

#include "platform/ui/WindowApi.h"

void CopyParentBackground(ui::Hwnd child, gfx::Dc* source, gfx::Dc* destination) {
    gfx::Rect rc = ui::GetWindowRect(child);
    ui::Hwnd parent = ui::GetParent(child);
    gfx::Point topLeft = ui::ScreenToClient(parent, {rc.left, rc.top});
    gfx::Point bottomRight = ui::ScreenToClient(parent, {rc.right, rc.bottom});
    if (!source || !destination) return;  // nothing composed yet: the destination keeps its content
    destination->BitBlt(0, 0, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y, *source, topLeft.x, topLeft.y,
                        gfx::SRCCOPY);
}

void RefreshTransparentChildren(ui::Hwnd parent) {
    for (ui::Hwnd child = ui::GetTopWindow(parent); child; child = ui::GetWindow(child, ui::GW_HWNDNEXT)) {
        if (!ui::IsWindowVisible(child)) continue;
        if (!ui::GetProp(child, kTransparentCtrlTag)) continue;
        if (ui::SendMessage(child, WM_QUERYSKIPREFRESH, 0, 0) == 1) continue;
        ui::InvalidateRect(child, nullptr, true);
    }
}

void TagTransparentChild(ui::Hwnd child) {
    if (!ui::GetProp(child, kTransparentCtrlTag)) ui::SetProp(child, kTransparentCtrlTag, uintptr_t(child));
}

void DrawParentBackground(ui::Hwnd child, gfx::Dc* dc) {
    ui::Hwnd parent = ui::GetParent(child);
    if (ui::SendMessage(parent, WM_DRAWCHILDBKGND, ui::WParam(dc), ui::LParam(child)) == 0) {
        ui::SendMessage(parent, ui::WM_ERASEBKGND, ui::WParam(dc), 0);
    }
}
