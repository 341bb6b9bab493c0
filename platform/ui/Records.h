#pragma once
// Records that travel by pointer in message parameters.
#include <cstdint>

#include "platform/gfx/Dc.h"
#include "platform/gfx/Types.h"
#include "platform/ui/Types.h"

namespace ui {

// WM_DRAWITEM: what an owner-drawn control asks its parent (and, through the
// parent's default processing, its own object) to draw.
struct DrawItemRecord {
    uint32_t CtlType = 0;  // ODT_BUTTON, ODT_STATIC
    uint32_t CtlID = 0;
    uint32_t itemID = 0;
    uint32_t itemAction = 0;  // ODA_*
    uint32_t itemState = 0;   // ODS_*
    Hwnd hwndItem = 0;
    gfx::Dc* hDC = nullptr;  // draws into the control's client area
    gfx::Rect rcItem{};      // the control's client rectangle
    uintptr_t itemData = 0;
};

struct WindowPos {
    Hwnd hwnd = 0;
    Hwnd hwndInsertAfter = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    uint32_t flags = 0;
};

// WM_NCCALCSIZE with wParam TRUE. rgrc[0]: the proposed window rectangle in the
// parent's client coordinates, which the answer turns into the new client rectangle;
// rgrc[1]: the old window rectangle; rgrc[2]: the old client rectangle.
struct NcCalcSizeParams {
    gfx::Rect rgrc[3]{};
    WindowPos* lppos = nullptr;
};

// Request for a WM_MOUSELEAVE when the mouse leaves the window.
struct TrackMouseEventRecord {
    uint32_t cbSize = sizeof(TrackMouseEventRecord);  // 16 in the classic layout; any value >= 16 is accepted
    uint32_t dwFlags = 0;                             // TME_LEAVE, TME_CANCEL
    Hwnd hwndTrack = 0;
    uint32_t dwHoverTime = 0;
};

// PBM_GETRANGE's optional out-record.
struct ProgressRange {
    int32_t iLow = 0;
    int32_t iHigh = 0;
};

}  // namespace ui
