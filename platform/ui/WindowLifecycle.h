#pragma once
// Internal: a window's creation and destruction on its own thread, with the messages
// that go with them and its place in the registry, its parent, the display and the
// local window registry.
#include <cstdint>
#include <string>

#include "platform/ui/Types.h"

namespace ui {

class Window;

class WindowLifecycle {
public:
    // See CreateWindowWithStyles; the calling thread becomes the window's thread.
    static Hwnd Create(uint32_t exStyle, const std::string& className, const std::string& textCp936, uint32_t style,
                       int x, int y, int cx, int cy, Hwnd parent, int id, Window* object);
    // Owned windows and children first, then WM_DESTROY and WM_NCDESTROY; false when
    // the window is not the calling thread's or is being destroyed already.
    static bool Destroy(Hwnd hwnd);
};

}  // namespace ui
