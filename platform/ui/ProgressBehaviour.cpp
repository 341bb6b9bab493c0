/*
 * Keeps a progress bar's range, position and step, and paints the bar from them. Messages enter
 * through Handle, which unpacks the parameters and passes them to the setters. Absolute, relative
 * and stepped moves all meet in SetPos, where Clamp holds the position inside the range. A visible
 * change only invalidates; the fill width is worked out later, in Paint.
 */
#include "platform/ui/ProgressBehaviour.h"

#include <algorithm>

#include "platform/ui/Window.h"
#include "platform/ui/WindowData.h"

namespace ui {

namespace {
constexpr gfx::Color kBarColor = gfx::Rgb(6, 176, 37);
}  // namespace

// Sorts the two ends first because std::clamp needs low <= high, while SetRange stores reversed
// ends as given. The 64-bit input lets callers pass a sum beyond int32_t; the result always fits
// again.
int32_t ProgressBehaviour::Clamp(int64_t pos) const {
    int64_t low = std::min(m_low, m_high);
    int64_t high = std::max(m_low, m_high);
    return int32_t(std::clamp(pos, low, high));
}

// Every change redraws the whole bar with erasing, so no trace of an old fill stays.
int32_t ProgressBehaviour::SetPos(int64_t pos) {
    int32_t previous = m_pos;
    int32_t next = Clamp(pos);
    if (next != previous) {
        m_pos = next;
        Invalidate();
    }
    return previous;
}

LResult ProgressBehaviour::SetRange(int32_t low, int32_t high) {
    // Only the low 16 bits of each end fit in the answer: a low end of 70000 is reported as 4464.
    // GetRange gives the full values.
    LResult previous = MakeLParam(uint16_t(m_low), uint16_t(m_high));
    if (low == m_low && high == m_high) return previous;
    m_low = low;
    m_high = high;
    // Must follow the two assignments, since Clamp reads the new ends. Position 80 becomes 50 when
    // the range shrinks to 0 ... 50.
    m_pos = Clamp(m_pos);
    Invalidate();
    return previous;
}

int32_t ProgressBehaviour::SetStep(int32_t step) {
    int32_t previous = m_step;
    m_step = step;  // nothing shown depends on it
    return previous;
}

int32_t ProgressBehaviour::StepIt() {
    // Stepping past the end starts again from the low end.
    int64_t next = int64_t(m_pos) + m_step;
    // With range 0 ... 100 and step 10, 90 goes to 100 and stays there, and the following step
    // gives 110 and wraps to 0.
    if (next > std::max(m_low, m_high)) next = m_low;
    return SetPos(next);
}

LResult ProgressBehaviour::GetRange(WParam wantLow, LParam record) const {
    if (auto* range = reinterpret_cast<ProgressRange*>(record)) {
        range->iLow = m_low;
        range->iHigh = m_high;
    }
    return wantLow ? m_low : m_high;
}

// The plain look: the part of the client area that matches the position.
void ProgressBehaviour::Paint() {
    // Created before the span check, so a bar without a fill still goes through painting and gets
    // its background.
    PaintDc dc(Data().hwnd);
    int64_t span = int64_t(m_high) - m_low;
    if (span <= 0) return;
    // Multiplies before dividing, in 64 bits, to keep the fraction: 200 pixels, range 0 ... 100
    // and position 25 give 50.
    int width = int(int64_t(Data().ClientWidth()) * (int64_t(m_pos) - m_low) / span);
    dc->FillSolidRect({0, 0, width, Data().ClientHeight()}, kBarColor);
}

LResult ProgressBehaviour::Handle(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case PBM_SETRANGE:
        return SetRange(LoWord(uintptr_t(lParam)), HiWord(uintptr_t(lParam)));
    case PBM_SETRANGE32:
        return SetRange(int32_t(intptr_t(wParam)), int32_t(lParam));
    case PBM_SETPOS:
        return SetPos(int32_t(intptr_t(wParam)));
    case PBM_DELTAPOS:
        return SetPos(int64_t(m_pos) + int32_t(intptr_t(wParam)));
    case PBM_SETSTEP:
        return SetStep(int32_t(intptr_t(wParam)));
    case PBM_STEPIT:
        return StepIt();
    case PBM_GETRANGE:
        return GetRange(wParam, lParam);
    case PBM_GETPOS:
        return m_pos;
    case WM_PAINT:
        Paint();
        return 0;
    default:
        return WindowBehaviour::Handle(msg, wParam, lParam);
    }
}

}  // namespace ui
