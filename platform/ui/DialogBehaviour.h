#pragma once
// Internal: the "Dialog" class. Closing works the Cancel command, the dialog keyboard
// applies, and the template's font is kept for the dialog's lifetime.
#include <memory>

#include "platform/gfx/Font.h"
#include "platform/ui/WindowBehaviour.h"

namespace ui {

class DialogBehaviour : public WindowBehaviour {
public:
    using WindowBehaviour::WindowBehaviour;

    LResult Handle(uint32_t msg, WParam wParam, LParam lParam) override;
    gfx::Color Background() const override { return kFaceColor; }
    std::string PublishedClassName() const override { return "Dialog"; }
    bool UsesDialogKeys() const override { return true; }

    // The font made from the template; the dialog's WM_SETFONT points at it.
    const gfx::Font* KeepFont(std::unique_ptr<gfx::Font> font);

private:
    std::unique_ptr<gfx::Font> m_templateFont;
};

}  // namespace ui
