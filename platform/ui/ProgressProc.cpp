/*
 * Class procedure for a progress bar whose state lives in the window's own WindowData rather than
 * in an object. ProgressProc unpacks each message and hands it to helpers that read and write the
 * pb fields. Position changes go through SetPos and range changes through SetRange; both clamp and
 * invalidate, and WM_PAINT later turns the fields into a fill. Messages it does not know go to
 * DefProc.
 */
#include <algorithm>

#include "platform/ui/Window.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

namespace {

constexpr gfx::Color kBarColor = gfx::Rgb(6, 176, 37);

// Accepts the ends in either order, since SetRange stores them unsorted and std::clamp requires
// low <= high.
int32_t Clamp(const WindowData& d, int64_t pos) {
    int64_t low = std::min(d.pbLow, d.pbHigh);
    int64_t high = std::max(d.pbLow, d.pbHigh);
    return int32_t(std::clamp(pos, low, high));
}

// Every change redraws the whole bar with erasing, so no trace of an old fill stays.
LResult SetPos(WindowData& d, int64_t pos) {
    int32_t previous = d.pbPos;
    int32_t next = Clamp(d, pos);
    // Compares after clamping, so pushing a full bar further causes no redraw.
    if (next != previous) {
        d.pbPos = next;
        InvalidateLocal(d, nullptr, true);
    }
    return previous;
}

LResult SetRange(WindowData& d, int32_t low, int32_t high) {
    // Packed before the fields are overwritten, with 16 bits for each end; a low end of -1 comes
    // back as 65535.
    LResult previous = MakeLParam(uint16_t(d.pbLow), uint16_t(d.pbHigh));
    d.pbLow = low;
    d.pbHigh = high;
    // Uses the ends just stored, so the position is valid before the next paint.
    d.pbPos = Clamp(d, d.pbPos);
    InvalidateLocal(d, nullptr, true);
    return previous;
}

LResult GetRange(const WindowData& d, WParam wantLow, LParam record) {
    // The record is optional: with a null lParam the caller still gets one end, chosen by wantLow.
    if (auto* range = reinterpret_cast<ProgressRange*>(record)) {
        range->iLow = d.pbLow;
        range->iHigh = d.pbHigh;
    }
    return wantLow ? d.pbLow : d.pbHigh;
}

// The plain look: the part of the client area that matches the position.
void PaintPlain(WindowData& d, gfx::Dc& dc) {
    int64_t span = int64_t(d.pbHigh) - d.pbLow;
    // Equal or reversed ends leave no fill to draw, and this also keeps the division below from
    // dividing by zero.
    if (span <= 0) return;
    int width = int(int64_t(d.ClientWidth()) * (int64_t(d.pbPos) - d.pbLow) / span);
    dc.FillSolidRect({0, 0, width, d.ClientHeight()}, kBarColor);
}

}  // namespace

LResult ProgressProc(WindowData& d, uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case PBM_SETRANGE:
        return SetRange(d, LoWord(uintptr_t(lParam)), HiWord(uintptr_t(lParam)));
    case PBM_SETRANGE32:
        return SetRange(d, int32_t(intptr_t(wParam)), int32_t(lParam));
    case PBM_SETPOS:
        return SetPos(d, int32_t(intptr_t(wParam)));
    case PBM_DELTAPOS:
        // Adds in 64 bits, so a large delta near the int32_t limit stops at the range's end
        // instead of overflowing.
        return SetPos(d, int64_t(d.pbPos) + int32_t(intptr_t(wParam)));
    case PBM_SETSTEP: {
        int32_t previous = d.pbStep;
        d.pbStep = int32_t(intptr_t(wParam));
        return previous;
    }
    case PBM_STEPIT: {
        // Stepping past the end starts again from the low end.
        int64_t next = int64_t(d.pbPos) + d.pbStep;
        if (next > std::max(d.pbLow, d.pbHigh)) next = d.pbLow;
        return SetPos(d, next);
    }
    case PBM_GETRANGE:
        return GetRange(d, wParam, lParam);
    case PBM_GETPOS:
        return d.pbPos;
    case WM_PAINT: {
        PaintDc dc(d.hwnd);
        PaintPlain(d, dc.Dc());
        return 0;
    }
    default:
        return DefProc(d, msg, wParam, lParam);
    }
}

}  // namespace ui
