// Shows the update window on the real screen (run under Xvfb), grabs the screen with
// ImageMagick's import, and saves the window's own composed frame beside it:
//   quillarn-skin-shot <folder>  ->  <folder>/frame.bmp, <folder>/screen.bmp, <folder>/bounds.txt
// Exit code 0 when all three were written.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "SkinTestSupport.h"
#include "platform/display/Display.h"
#include "platform/gfx/ImageCodec.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    skintest::PrepareProgram(false);
    if (display::IsHeadless()) return 3;
    skintest::TestUpdateDlg dlg;
    if (!dlg.Create(CUpdateDlg::IDD)) return 4;
    ui::SetCaption(dlg.m_staticSize.m_hWnd, "\xB4\xF3\xD0\xA1 512 KB  \xD2\xD1\xCF\xC2\xD4\xD8 256 KB");
    ui::SendWindowMessage(dlg.m_progressFile.m_hWnd, ui::PBM_SETRANGE32, 0, 512);
    ui::SendWindowMessage(dlg.m_progressFile.m_hWnd, ui::PBM_SETPOS, 256, 0);
    ui::SendWindowMessage(dlg.m_progressTotal.m_hWnd, ui::PBM_SETPOS, 30, 0);
    // Let the window be mapped and its frames reach the server.
    for (int i = 0; i < 20; ++i) {
        ui::PumpPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    gfx::Rect bounds = display::GetBounds(dlg.m_hWnd);
    std::ofstream(folder + "/bounds.txt")
        << bounds.left << ' ' << bounds.top << ' ' << bounds.Width() << ' ' << bounds.Height() << '\n';
    if (!gfx::SaveBmp(skintest::Frame(dlg), folder + "/frame.bmp")) return 5;
    std::string grab = "import -silent -window root BMP3:'" + folder + "/screen.bmp'";
    int rc = std::system(grab.c_str());
    dlg.DestroyWindow();
    ui::PumpPendingMessages();
    return rc == 0 ? 0 : 6;
}
