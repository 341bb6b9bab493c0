/*
 * Gives the window tests their common ground. A constant initialised at namespace scope sets up
 * the private window registry before main runs the tests, so no test has to call it. Tests then
 * create windows through MakeTopLevel, usually with a recording object attached, and afterwards
 * query its log or compare pixels of a composed frame.
 */
#include "UiTestSupport.h"

#include <algorithm>

#include "platform/ui/WindowApi.h"
#include "tests/support/PrivateWindowRegistry.h"

namespace uitest {

void UseHeadlessScreen() {
    // The static is initialised on the first call only, so further calls change nothing.
    static bool done = [] {
        testsupport::UsePrivateWindowRegistry("quillarn-ui-test");
        return true;
    }();
    (void)done;
}

namespace {
// Before any test: the display and the registry read these when first used.
const bool kHeadless = (UseHeadlessScreen(), true);
}  // namespace

int RecordingWindow::Count(uint32_t msg) const {
    return int(std::count_if(log.begin(), log.end(), [msg](const Received& r) { return r.msg == msg; }));
}

// Repeated messages are kept: a message logged twice appears twice.
std::vector<uint32_t> RecordingWindow::Sequence(const std::vector<uint32_t>& interesting) const {
    std::vector<uint32_t> out;
    for (const Received& r : log) {
        if (std::find(interesting.begin(), interesting.end(), r.msg) != interesting.end()) out.push_back(r.msg);
    }
    return out;
}

ui::Hwnd MakeTopLevel(int width, int height, bool shown, ui::Window* object) {
    uint32_t style = ui::WS_POPUP | (shown ? ui::WS_VISIBLE : 0);
    return ui::CreateWindowWithStyles(0, "TestTop", "top", style, 10, 20, width, height, 0, 0, object);
}

// The right and bottom edges are exclusive, and an empty area counts as matching.
bool SameColorIn(const gfx::Bitmap& bitmap, const gfx::Rect& area, gfx::Color color) {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (bitmap.GetPixel(x, y) != color) return false;
        }
    }
    return true;
}

// Pixel (0, 0) of the result is the area's top left corner in the source.
gfx::Bitmap Crop(const gfx::Bitmap& bitmap, const gfx::Rect& area) {
    gfx::Bitmap out(area.Width(), area.Height());
    for (int y = 0; y < area.Height(); ++y) {
        for (int x = 0; x < area.Width(); ++x) out.SetPixel(x, y, bitmap.GetPixel(area.left + x, area.top + y));
    }
    return out;
}

}  // namespace uitest
