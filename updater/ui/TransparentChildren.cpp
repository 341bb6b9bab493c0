/*
 * Lets tagged child windows show their parent's background behind their own drawing. A refresh
 * walks the parent's children and invalidates the visible tagged ones. A child that draws asks its
 * parent by message for the background, a request CopyParentBackground can serve.
 */
#include "updater/ui/TransparentChildren.h"

#include "platform/ui/WindowApi.h"

void CopyParentBackground(ui::Hwnd child, gfx::Dc* source, gfx::Dc* destination) {
    gfx::Rect rc = ui::GetWindowRect(child);
    ui::Hwnd parent = ui::GetParent(child);
    // GetWindowRect gives screen coordinates, while the source is laid out in the parent's client
    // coordinates.
    gfx::Point topLeft = ui::ScreenToClient(parent, {rc.left, rc.top});
    gfx::Point bottomRight = ui::ScreenToClient(parent, {rc.right, rc.bottom});
    if (!source || !destination) return;  // nothing composed yet: the destination keeps its content
    destination->BitBlt(0, 0, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y, *source, topLeft.x, topLeft.y,
                        gfx::SRCCOPY);
}

void RefreshTransparentChildren(ui::Hwnd parent) {
    for (ui::Hwnd child = ui::GetTopWindow(parent); child; child = ui::GetWindow(child, ui::GW_HWNDNEXT)) {
        if (!ui::IsWindowVisible(child)) continue;
        if (!ui::GetProperty(child, kTransparentCtrlTag)) continue;
        if (ui::SendWindowMessage(child, WM_QUERYSKIPREFRESH, 0, 0) == 1) continue;
        ui::InvalidateRect(child, nullptr, true);
    }
}

void TagTransparentChild(ui::Hwnd child) {
    if (!ui::GetProperty(child, kTransparentCtrlTag)) ui::SetProperty(child, kTransparentCtrlTag, uintptr_t(child));
}

void DrawParentBackground(ui::Hwnd child, gfx::Dc* dc) {
    ui::Hwnd parent = ui::GetParent(child);
    // Zero means the parent did not serve the request, so it erases its ordinary background into
    // the same DC instead.
    if (ui::SendWindowMessage(parent, WM_DRAWCHILDBKGND, ui::WParam(dc), ui::LParam(child)) == 0) {
        ui::SendWindowMessage(parent, ui::WM_ERASEBKGND, ui::WParam(dc), 0);
    }
}
