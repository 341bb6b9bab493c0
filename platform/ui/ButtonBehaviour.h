#pragma once
// Internal: the "button" class, a push button. It is pressed while the left mouse
// button is held on it, sends WM_COMMAND with BN_CLICKED to its parent when released
// over it, and with BS_OWNERDRAW asks the parent to draw it (WM_DRAWITEM, ODT_BUTTON).
#include "platform/ui/WindowBehaviour.h"

namespace ui {

class ButtonBehaviour : public WindowBehaviour {
public:
    using WindowBehaviour::WindowBehaviour;

    LResult Handle(uint32_t msg, WParam wParam, LParam lParam) override;
    gfx::Color Background() const override { return kFaceColor; }
    void EnabledChanged() override { Invalidate(); }

    bool IsPushed() const { return m_pushed; }
    void SetPushed(bool pushed);

protected:
    void TextChanged() override { Invalidate(); }

private:
    bool IsDisabled() const;
    bool HasCapture() const;
    bool ContainsClientPoint(LParam point) const;
    void NotifyClicked();
    void Paint();
    void PaintPlain(gfx::Dc& dc);

    bool m_pushed = false;
};

}  // namespace ui
