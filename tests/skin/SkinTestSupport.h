#pragma once
// The update window as the tests drive it: the real CUpdateDlg, made from template
// 102 with the program's pictures, initialised only as far as the window goes (the
// icons, the title, the picture size, the bars' range and frames, shown and painted),
// without the lobby and manifest steps.
#include <map>
#include <string>

#include "platform/gfx/Bitmap.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowApi.h"
#include "updater/window/CUpdateDlg.h"

namespace skintest {

// Registers the pictures and templates, a private window registry and (unless told
// otherwise) a headless screen, once per process.
void PrepareProgram(bool headless = true);

AppContext& TestContext();

class TestUpdateDlg : public CUpdateDlg {
public:
    TestUpdateDlg() : CUpdateDlg(TestContext()) {}

    bool OnInitDialog() override;
    ui::LResult WindowProc(uint32_t msg, ui::WParam wParam, ui::LParam lParam) override;

    using CUpdateDlg::OnDrawChildBkgnd;
    using CUpdateDlg::RebuildBackground;

    // WM_DRAWITEM requests per control id, and other messages the window received.
    std::map<int, int> drawRequests;
    std::map<uint32_t, int> received;
};

// The composed frame of the window as presented.
inline gfx::Bitmap Frame(const ui::Window& w) { return ui::ComposeFrame(w.m_hWnd); }

// A child's rectangle in its parent's client coordinates.
gfx::Rect ChildRect(ui::Hwnd child);

gfx::Bitmap Crop(const gfx::Bitmap& bitmap, const gfx::Rect& area);
gfx::Bitmap Background();   // bitmap 131
gfx::Bitmap ButtonStrip();  // bitmap 132

inline void Pump() { ui::PumpPendingMessages(); }

}  // namespace skintest
