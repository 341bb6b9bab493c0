/*
 * Gives the skin tests their process setup, a drivable update window and helpers for cutting out
 * pixels. PrepareProgram has to run before a dialog is made or a picture loaded, because it
 * registers the templates and resources. Creating the dialog then leads to OnInitDialog, which
 * sizes and shows the window, while WindowProc counts the messages on their way to the real class.
 */
#include "SkinTestSupport.h"

#include "platform/gfx/Resources.h"
#include "tests/support/PrivateWindowRegistry.h"
#include "updater/ui/UpdaterTemplates.h"
#include "updater/ui/res/UpdaterResources.h"

namespace skintest {

// The first call in a process decides whether the screen is headless; a different argument later
// has no effect.
void PrepareProgram(bool headless) {
    static bool done = [headless] {
        testsupport::UsePrivateWindowRegistry("quillarn-skin-test", headless);
        RegisterUpdaterResources();
        RegisterUpdaterTemplates();
        return true;
    }();
    (void)done;
}

AppContext& TestContext() {
    static AppContext context("/nonexistent/quillarn-skin-test/Quillarn",
                              "/nonexistent/quillarn-skin-test/Quillarn.INI");
    return context;
}

bool TestUpdateDlg::OnInitDialog() {
    // Must come first: the bars' handles used below exist once the controls are bound.
    ui::Dialog::OnInitDialog();  // binds the controls
    SendWindowMessage(ui::WM_SETICON, ui::ICON_BIG, ui::LParam(&m_hIcon));
    SendWindowMessage(ui::WM_SETICON, ui::ICON_SMALL, ui::LParam(&m_hIcon));
    SetCaption("\xD7\xD4\xB6\xAF\xB8\xFC\xD0\xC2");  // 自动更新
    SetWindowPos(0, 0, 0, m_bmpBackground.Width(), m_bmpBackground.Height(),
                 ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | ui::SWP_NOCOPYBITS | ui::SWP_NOMOVE);
    ui::SendWindowMessage(m_progressTotal.m_hWnd, ui::PBM_SETRANGE32, 0, 100);
    // Size, position and order stay as they are; SWP_FRAMECHANGED alone makes the bars work out
    // their client area again.
    const uint32_t frameChange = ui::SWP_NOSIZE | ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_FRAMECHANGED;
    ui::SetWindowPos(m_progressFile.m_hWnd, 0, 0, 0, 0, 0, frameChange);
    ui::SetWindowPos(m_progressTotal.m_hWnd, 0, 0, 0, 0, 0, frameChange);
    ShowWindow(ui::SW_SHOW);
    UpdateWindow();
    return true;
}

ui::LResult TestUpdateDlg::WindowProc(uint32_t msg, ui::WParam wParam, ui::LParam lParam) {
    // Counted before the base class acts, so messages handled during creation are included.
    ++received[msg];
    if (msg == ui::WM_DRAWITEM) ++drawRequests[int(wParam)];
    return CUpdateDlg::WindowProc(msg, wParam, lParam);
}

gfx::Rect ChildRect(ui::Hwnd child) {
    gfx::Rect r = ui::GetWindowRect(child);
    gfx::Point tl = ui::ScreenToClient(ui::GetParent(child), {r.left, r.top});
    // Only the corner needs translating; width and height are the same in both coordinate systems.
    return {tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
}

gfx::Bitmap Crop(const gfx::Bitmap& bitmap, const gfx::Rect& area) {
    gfx::Bitmap out(area.Width(), area.Height());
    for (int y = 0; y < area.Height(); ++y) {
        for (int x = 0; x < area.Width(); ++x) out.SetPixel(x, y, bitmap.GetPixel(area.left + x, area.top + y));
    }
    return out;
}

gfx::Bitmap Background() { return *gfx::LoadBitmapResource(131); }
gfx::Bitmap ButtonStrip() { return *gfx::LoadBitmapResource(132); }

}  // namespace skintest
