#include "updater/ui/UpdaterTemplates.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Messages.h"

namespace {

// Texts in code page 936.
const char kFontSongTi[] = "\xCB\xCE\xCC\xE5";                            // 宋体
const char kPreparingDownload[] = "\xD7\xBC\xB1\xB8\xCF\xC2\xD4\xD8...";  // 准备下载...

ui::DialogItemTemplate Item(int id, const char* className, const char* text, uint32_t style, int x, int y, int cx,
                            int cy) {
    return {id, className, text, style, 0, {x, y, x + cx, y + cy}};
}

// The update window: a borderless popup with the file line, two bars, the size line and Cancel.
ui::DialogTemplate UpdateDialogTemplate() {
    ui::DialogTemplate t;
    t.style = 0x86000840;    // popup, clip siblings and children, centred, template font
    t.exStyle = 0x00040000;  // a taskbar button
    t.x = 0;
    t.y = 0;
    t.cx = 244;
    t.cy = 66;
    t.fontFaceCp936 = kFontSongTi;
    t.fontPointSize = 9;
    t.fontWeight = 400;
    t.fontItalic = false;
    t.fontCharset = 0;
    t.items = {
        Item(ui::IDCANCEL, "button", "", 0x50010000, 192, 49, 41, 13),
        Item(IDC_PROGRESS_FILE, "msctls_progress32", "", 0x50800001, 10, 22, 224, 9),
        Item(IDC_PROGRESS_TOTAL, "msctls_progress32", "", 0x50800001, 10, 36, 224, 9),
        Item(IDC_STATIC_FILE, "static", kPreparingDownload, 0x50020000, 77, 7, 154, 8),
        Item(IDC_STATIC_SIZE, "static", "...", 0x50020000, 12, 52, 166, 8),
    };
    return t;
}

}  // namespace

void RegisterUpdaterTemplates() { ui::RegisterDialogTemplate(IDD_UPDATE_DIALOG, UpdateDialogTemplate()); }
