/*
 * Places windows relative to their parents and the screen, and carries out moves, resizes, frame
 * changes and sibling reordering. A child's rectangles count from its parent's client origin, so
 * screen positions come from walking up the parent links through the registry. SetPos stores the
 * new window rectangle, lets the window choose its client area through WM_NCCALCSIZE, renews the
 * surface and the dirty marks, and then reports the outcome by messages. Handlers may destroy the
 * window on the way, so the handle is looked up again between steps.
 */
#include "platform/ui/WindowGeometry.h"

#include <algorithm>

#include "platform/display/Display.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Records.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/WindowVisibility.h"

namespace ui {

// A window without a parent is its own top level. Null means that a parent further up is no longer
// registered, so callers have to check.
WindowData* WindowGeometry::TopLevelOf(WindowData& data) {
    WindowData* d = &data;
    while (d->parent) {
        auto parent = WindowManager::Find(d->parent);
        if (!parent) return nullptr;
        d = parent.get();  // kept alive by the registry
    }
    return d;
}

// Adds up client origins along the parent chain: a child client area at (10, 20) in a parent whose
// client origin is (100, 130) gives (110, 150).
gfx::Point WindowGeometry::ClientOriginOnScreen(const WindowData& data) {
    gfx::Point origin{data.clientRect.left, data.clientRect.top};
    if (!data.parent) return origin;
    auto parent = WindowManager::Find(data.parent);
    if (!parent) return origin;
    gfx::Point parentOrigin = ClientOriginOnScreen(*parent);
    return {origin.x + parentOrigin.x, origin.y + parentOrigin.y};
}

gfx::Rect WindowGeometry::WindowRectOnScreen(const WindowData& data) {
    gfx::Rect r = data.windowRect;
    // A top-level window has parent 0, for which Find gives null, so its rectangle is returned
    // unchanged.
    if (auto parent = WindowManager::Find(data.parent)) {
        gfx::Point origin = ClientOriginOnScreen(*parent);
        r.Offset(origin.x, origin.y);
    }
    return r;
}

gfx::Rect WindowGeometry::ClampInside(gfx::Rect inner, const gfx::Rect& outer) {
    inner.left = std::clamp(inner.left, outer.left, outer.right);
    inner.top = std::clamp(inner.top, outer.top, outer.bottom);
    // Right and bottom are clamped from the new left and top, so the result cannot be inverted.
    // With outer {0, 0, 200, 100}, inner {-5, 10, 300, 5} becomes {0, 10, 200, 10}, which has no
    // height. The outer rectangle must not be inverted itself, since std::clamp needs its bounds
    // in order.
    inner.right = std::clamp(inner.right, inner.left, outer.right);
    inner.bottom = std::clamp(inner.bottom, inner.top, outer.bottom);
    return inner;
}

void WindowGeometry::ApplyZOrder(WindowData& data, Hwnd after) {
    std::shared_ptr<WindowData> parent = WindowManager::Find(data.parent);
    if (!parent) return;  // top-level windows keep no order among themselves
    // The list runs from the top sibling to the bottom one.
    std::vector<Hwnd>& siblings = parent->children;
    auto self = std::find(siblings.begin(), siblings.end(), data.hwnd);
    if (self == siblings.end()) return;
    siblings.erase(self);
    if (after == HWND_TOP) {
        siblings.insert(siblings.begin(), data.hwnd);
    } else if (after == HWND_BOTTOM) {
        siblings.push_back(data.hwnd);
    } else {
        // The window goes directly below `after`: moving A after C in [A, B, C] gives [B, C, A]. A
        // handle that is not a sibling sends it to the bottom.
        auto pos = std::find(siblings.begin(), siblings.end(), after);
        siblings.insert(pos == siblings.end() ? siblings.end() : pos + 1, data.hwnd);
    }
    MarkFrameDirty(data);
}

bool WindowGeometry::SetPos(WindowData& d, Hwnd after, int x, int y, int cx, int cy, uint32_t flags) {
    Hwnd hwnd = d.hwnd;
    gfx::Rect oldWindow = d.windowRect;
    gfx::Rect oldClient = d.clientRect;
    gfx::Rect newWindow = oldWindow;
    if (!(flags & SWP_NOMOVE)) newWindow = {x, y, x + oldWindow.Width(), y + oldWindow.Height()};
    if (!(flags & SWP_NOSIZE)) {
        // The size is measured from the position already chosen: {10, 10, 110, 60} moved to (30,
        // 40) with size 50 x 20 becomes {30, 40, 80, 60}. Negative sizes count as zero.
        newWindow.right = newWindow.left + std::max(cx, 0);
        newWindow.bottom = newWindow.top + std::max(cy, 0);
    }
    bool sizeChanged = newWindow.Width() != oldWindow.Width() || newWindow.Height() != oldWindow.Height();
    bool moved = newWindow.left != oldWindow.left || newWindow.top != oldWindow.top;
    bool frameChanged = (flags & SWP_FRAMECHANGED) != 0;
    if (!(flags & SWP_NOZORDER)) ApplyZOrder(d, after);

    WindowPos pos{hwnd, after, newWindow.left, newWindow.top, newWindow.Width(), newWindow.Height(), flags};
    d.windowRect = newWindow;
    if (sizeChanged || frameChanged) {
        NcCalcSizeParams params;
        // The first rectangle goes in as the proposed window rectangle and is read back as the
        // client rectangle.
        params.rgrc[0] = newWindow;
        params.rgrc[1] = oldWindow;
        params.rgrc[2] = oldClient;
        params.lppos = &pos;
        WindowManager::Dispatch(hwnd, WM_NCCALCSIZE, 1, LParam(&params));
        // Once the handle is gone the registry no longer keeps `d` alive, so return without
        // touching it.
        if (!WindowManager::Find(hwnd)) return false;
        d.clientRect = ClampInside(params.rgrc[0], newWindow);
    } else {
        d.clientRect = oldClient;
        d.clientRect.Offset(newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
    }
    if (sizeChanged) d.surface = gfx::Bitmap(newWindow.Width(), newWindow.Height());
    if (sizeChanged || frameChanged) {
        d.ncPaintNeeded = true;
        if (!(flags & SWP_NOREDRAW)) InvalidateLocal(d, nullptr, true);
        if (d.IsTopLevel() && d.displayOpen && sizeChanged)
            display::SetSize(hwnd, newWindow.Width(), newWindow.Height());
    }
    if (sizeChanged || moved || frameChanged) MarkFrameDirty(d);
    WindowManager::Dispatch(hwnd, WM_WINDOWPOSCHANGED, 0, LParam(&pos));
    if (!WindowManager::Find(hwnd)) return false;
    // Compared with the old client area and not the window size, so a frame change alone can also
    // lead to WM_SIZE.
    bool clientSizeChanged = d.clientRect.Width() != oldClient.Width() || d.clientRect.Height() != oldClient.Height();
    if (clientSizeChanged) {
        WindowManager::Dispatch(hwnd, WM_SIZE, SIZE_RESTORED,
                                MakeLParam(uint16_t(d.ClientWidth()), uint16_t(d.ClientHeight())));
    }
    if (moved) WindowManager::Dispatch(hwnd, WM_MOVE, 0, PointToLParam(d.clientRect.left, d.clientRect.top));
    if (!WindowManager::Find(hwnd)) return false;
    if (flags & SWP_SHOWWINDOW) WindowVisibility::Show(d, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) WindowVisibility::Show(d, SW_HIDE);
    return true;
}

}  // namespace ui
