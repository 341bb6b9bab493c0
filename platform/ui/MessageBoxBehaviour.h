#pragma once
// Internal: the "MessageBox" class, the plain system box: a white message area with
// the information sign and the text, a grey band with OK at the right. OK, Enter,
// Escape and closing all answer it. Run() shows one modally.
#include <string>

#include "platform/ui/WindowBehaviour.h"

namespace ui {

class MessageBoxBehaviour : public WindowBehaviour {
public:
    using WindowBehaviour::WindowBehaviour;

    // Shows a box owned by `owner` (disabled meanwhile) and pumps the calling thread's
    // messages until it is answered: IDOK, or 0 when the box went first.
    static int Run(Hwnd owner, const std::string& textCp936, const std::string& captionCp936);

    LResult Handle(uint32_t msg, WParam wParam, LParam lParam) override;
    gfx::Color Background() const override { return kFaceColor; }
    std::string PublishedClassName() const override { return "MessageBox"; }
    bool UsesDialogKeys() const override { return true; }

    void SetBody(const std::string& textCp936);
    bool IsAnswered() const { return m_answered; }
    int Result() const { return m_result; }

private:
    void Answer();
    void Paint();

    std::string m_body;
    bool m_answered = false;
    int m_result = 0;
};

}  // namespace ui
