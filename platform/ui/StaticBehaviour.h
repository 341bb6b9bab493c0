#pragma once
// Internal: the "static" class, a text label. It draws the text (left, centred or
// right, prefixes processed unless SS_NOPREFIX) over the erased background, redraws
// when the text really changes, and with SS_OWNERDRAW asks the parent to draw it
// (WM_DRAWITEM, ODT_STATIC).
#include "platform/ui/WindowBehaviour.h"

namespace ui {

class StaticBehaviour : public WindowBehaviour {
public:
    using WindowBehaviour::WindowBehaviour;

    LResult Handle(uint32_t msg, WParam wParam, LParam lParam) override;
    gfx::Color Background() const override { return kFaceColor; }
    void EnabledChanged() override { Invalidate(); }

protected:
    void TextChanged() override { Invalidate(); }  // the whole label, with erasing

private:
    void Paint();
    void PaintText(gfx::Dc& dc);
};

}  // namespace ui
