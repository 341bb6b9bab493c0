#pragma once
// Internal: the "msctls_progress32" class. It keeps low, high, position (always
// within low ... high) and step, redraws the whole bar with erasing when one of them
// changes what it shows, and looks like a plain bar of its own.
#include <cstdint>

#include "platform/ui/WindowBehaviour.h"

namespace ui {

class ProgressBehaviour : public WindowBehaviour {
public:
    using WindowBehaviour::WindowBehaviour;

    LResult Handle(uint32_t msg, WParam wParam, LParam lParam) override;
    gfx::Color Background() const override { return gfx::Rgb(230, 230, 230); }

    // Each returns the previous value, as the messages do.
    int32_t SetPos(int64_t pos);
    LResult SetRange(int32_t low, int32_t high);
    int32_t SetStep(int32_t step);
    int32_t StepIt();

private:
    int32_t Clamp(int64_t pos) const;
    LResult GetRange(WParam wantLow, LParam record) const;
    void Paint();

    int32_t m_low = 0;
    int32_t m_high = 100;
    int32_t m_pos = 0;
    int32_t m_step = 10;
};

}  // namespace ui
