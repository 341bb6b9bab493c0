#pragma once
// Shared by the window-system tests: a headless screen, a private window registry
// folder, a window object that records what it receives, and pumping helpers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

namespace uitest {

// Sets $QUILLARN_HEADLESS and a private $QUILLARN_WINDOW_DIR once per process.
void UseHeadlessScreen();

struct Received {
    uint32_t msg;
    ui::WParam wParam;
    ui::LParam lParam;
};

// Records every message, then lets the class procedure handle it.
class RecordingWindow : public ui::Window {
public:
    ui::LResult WindowProc(uint32_t msg, ui::WParam wParam, ui::LParam lParam) override {
        log.push_back({msg, wParam, lParam});
        return ui::Window::WindowProc(msg, wParam, lParam);
    }
    int Count(uint32_t msg) const;
    // Messages among `interesting`, in arrival order.
    std::vector<uint32_t> Sequence(const std::vector<uint32_t>& interesting) const;
    std::vector<Received> log;
};

// Handles everything pending (messages, painting, presenting).
inline void PumpAll() { ui::PumpPendingMessages(); }

// A plain top-level window of the given client size (no border), shown or hidden.
ui::Hwnd MakeTopLevel(int width, int height, bool shown, ui::Window* object = nullptr);

// Pixel comparison helpers.
bool SameColorIn(const gfx::Bitmap& bitmap, const gfx::Rect& area, gfx::Color color);
gfx::Bitmap Crop(const gfx::Bitmap& bitmap, const gfx::Rect& area);

}  // namespace uitest
