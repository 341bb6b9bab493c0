#pragma once
// Internal: where windows are, relative to their parents and the screen, and the
// moves, resizes and Z-order changes of SetWindowPos. Window's thread only.
#include <cstdint>

#include "platform/gfx/Types.h"
#include "platform/ui/WindowData.h"

namespace ui {

class WindowGeometry {
public:
    // The screen the window system places top-level windows on; the display shows
    // them centred on the real screen.
    static constexpr gfx::Rect kWorkArea{0, 0, 1920, 1040};

    static WindowData* TopLevelOf(WindowData& data);
    static gfx::Point ClientOriginOnScreen(const WindowData& data);
    static gfx::Rect WindowRectOnScreen(const WindowData& data);
    static gfx::Rect ClampInside(gfx::Rect inner, const gfx::Rect& outer);
    // SetWindowPos on the window's own thread.
    static bool SetPos(WindowData& data, Hwnd after, int x, int y, int cx, int cy, uint32_t flags);

private:
    static void ApplyZOrder(WindowData& data, Hwnd after);
};

}  // namespace ui
