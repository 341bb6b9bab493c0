#pragma once
// A modeless dialog made from a registered template: the dialog window, then its
// controls in template order, each given the dialog font, then WM_INITDIALOG, which
// calls OnInitDialog (whose base version calls DoDataExchange). The dialog keyboard
// turns Escape into WM_COMMAND IDCANCEL and Enter into WM_COMMAND IDOK; the default
// processing of those commands calls OnCancel / OnOK.
#include <memory>

#include "platform/gfx/Font.h"
#include "platform/ui/Window.h"

namespace ui {

class Dialog : public Window {
public:
    Dialog() = default;
    ~Dialog() override;

    // Creates the dialog window from template `templateId` (registered with
    // RegisterDialogTemplate). Returns false when there is no such template or a
    // window exists already. OnInitDialog has run when it returns.
    bool Create(int templateId, Window* parent = nullptr);

    LResult WindowProc(uint32_t msg, WParam wParam, LParam lParam) override;

    virtual bool OnInitDialog();  // base: DoDataExchange(); returns true
    virtual void DoDataExchange() {}
    virtual void OnOK();      // base: EndDialog(IDOK)
    virtual void OnCancel();  // base: EndDialog(IDCANCEL)
    // A modeless dialog is hidden by EndDialog, not destroyed.
    void EndDialog(int result);
    int GetEndResult() const { return m_endResult; }

private:
    int m_endResult = 0;
};

}  // namespace ui
