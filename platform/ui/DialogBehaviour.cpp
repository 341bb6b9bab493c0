/*
 * Turns a request to close a dialog into its Cancel command and owns the font made from the
 * template.
 */
#include "platform/ui/DialogBehaviour.h"

#include "platform/ui/WindowApi.h"
#include "platform/ui/WindowData.h"
#include "platform/ui/WindowManager.h"

namespace ui {

LResult DialogBehaviour::Handle(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_CLOSE: {
        // A dialog closes through its Cancel command.
        Hwnd hwnd = Data().hwnd;
        // Looks like a click on Cancel, so the dialog's own handling decides what closing means.
        WindowManager::Dispatch(hwnd, WM_COMMAND, MakeWParam(uint16_t(IDCANCEL), BN_CLICKED),
                                LParam(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    }
    case WM_INITDIALOG:
        return 1;
    default:
        return WindowBehaviour::Handle(msg, wParam, lParam);
    }
}

const gfx::Font* DialogBehaviour::KeepFont(std::unique_ptr<gfx::Font> font) {
    // Frees any font kept earlier, so pointers returned before become invalid.
    m_templateFont = std::move(font);
    return m_templateFont.get();
}

}  // namespace ui
