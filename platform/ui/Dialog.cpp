/*
 * Builds a dialog from a numbered template and answers its OK and Cancel commands. Create makes
 * the hidden window, binds it to this object, chooses the font, adds the controls, sends
 * WM_INITDIALOG and only then shows the window. The base OnOK and OnCancel both lead to EndDialog,
 * which stores a result and hides the window without destroying it.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/DialogBehaviour.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowManager.h"

namespace ui {

namespace {

void CreateControls(Hwnd dialog, const DialogTemplate& dialogTemplate, const gfx::Font* font) {
    for (const DialogItemTemplate& item : dialogTemplate.items) {
        gfx::Rect r = MapDialogRect(item.rect);
        Hwnd control = CreateWindowWithStyles(item.exStyle, item.className, item.textCp936, item.style | WS_CHILD, r.left,
                                      r.top, r.Width(), r.Height(), dialog, item.id);
        // A control that could not be made is skipped and the rest are still created. The message
        // carries the font's address, not a copy.
        if (control && font) SendWindowMessage(control, WM_SETFONT, WParam(font), 0);
    }
}

// Walks the children from the top of the Z order and returns the first with WS_TABSTOP, or 0 if
// none has it. Disabled or hidden controls are not passed over.
Hwnd FirstTabStop(Hwnd dialog) {
    for (Hwnd child = GetTopWindow(dialog); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetStyle(child) & WS_TABSTOP) return child;
    }
    return 0;
}

}  // namespace

Dialog::~Dialog() = default;

bool Dialog::Create(int templateId, Window* parent) {
    if (m_hWnd) return false;
    std::optional<DialogTemplate> dialogTemplate = FindDialogTemplate(templateId);
    if (!dialogTemplate) return false;
    // The template holds a position and a size, while the mapping takes edges: x 10 with cx 100
    // gives a right edge of 110 dialog units.
    gfx::Rect r = MapDialogRect({dialogTemplate->x, dialogTemplate->y, dialogTemplate->x + dialogTemplate->cx,
                                 dialogTemplate->y + dialogTemplate->cy});
    Hwnd owner = parent ? Hwnd(parent->m_hWnd) : 0;
    // Made hidden; shown after initialisation when the template says so.
    Hwnd hwnd =
        CreateWindowWithStyles(dialogTemplate->exStyle, "Dialog", dialogTemplate->titleCp936,
                       dialogTemplate->style & ~WS_VISIBLE, r.left, r.top, r.Width(), r.Height(), owner, 0, this);
    if (!hwnd) return false;
    BindCreatedWindow(hwnd);
    WindowData* d = WindowManager::Local(hwnd);
    auto* dialog = dynamic_cast<DialogBehaviour*>(d->behaviour.get());
    // Without DS_SETFONT or a face name, the window keeps the font it already had, and the
    // controls get that one.
    if (dialog && (dialogTemplate->style & DS_SETFONT) && !dialogTemplate->fontFaceCp936.empty()) {
        d->font = dialog->KeepFont(std::make_unique<gfx::Font>(
            dialogTemplate->fontFaceCp936, dialogTemplate->fontPointSize, dialogTemplate->fontWeight));
    }
    // The first dialog created while no main window is set becomes the main window.
    if (GetMainWindow() == 0) SetMainWindow(hwnd);
    CreateControls(hwnd, *dialogTemplate, d->font);
    // Sent once the controls exist, so that OnInitDialog can reach them.
    ui::SendWindowMessage(hwnd, WM_INITDIALOG, WParam(FirstTabStop(hwnd)), 0);
    // OnInitDialog may have destroyed the window, so the handle is checked again; Create returns
    // true even then.
    if (IsWindow(hwnd) && (dialogTemplate->style & WS_VISIBLE)) ui::ShowWindow(hwnd, SW_SHOW);
    return true;
}

LResult Dialog::WindowProc(uint32_t msg, WParam wParam, LParam lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        return OnInitDialog() ? 1 : 0;
    case WM_COMMAND:
        // The high word is tested too, so other notifications from a control numbered IDOK go to
        // the base class.
        if (HiWord(wParam) == BN_CLICKED && LoWord(wParam) == IDOK) {
            OnOK();
            return 0;
        }
        if (HiWord(wParam) == BN_CLICKED && LoWord(wParam) == IDCANCEL) {
            OnCancel();
            return 0;
        }
        return Window::WindowProc(msg, wParam, lParam);
    default:
        return Window::WindowProc(msg, wParam, lParam);
    }
}

bool Dialog::OnInitDialog() {
    DoDataExchange();
    return true;
}

void Dialog::OnOK() { EndDialog(IDOK); }

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::EndDialog(int result) {
    m_endResult = result;
    ShowWindow(SW_HIDE);
}

}  // namespace ui
