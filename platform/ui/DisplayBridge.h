#pragma once
// Internal to the window system: the narrow table through which shown top-level
// windows reach the screen. The build picks the implementation: the display piece
// when it is part of the build, else none (windows are then composed but not shown).
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Icon.h"
#include "platform/ui/Types.h"

namespace ui {

struct DisplayInput {
    enum class Kind { mouseMove, mouseDown, mouseUp, mouseLeave, keyDown, close, exposed, minimized, restored, other };
    Kind kind = Kind::other;
    Hwnd window = 0;
    int x = 0;
    int y = 0;
    int key = 0;
    bool leftButton = false;
};

class DisplayBridge {
public:
    static bool Open(Hwnd hwnd, int width, int height, const std::string& titleUtf8, const gfx::Icon* icon);
    static void Close(Hwnd hwnd);
    static void Show(Hwnd hwnd);
    static void Hide(Hwnd hwnd);
    static void Minimize(Hwnd hwnd);
    static void SetTitle(Hwnd hwnd, const std::string& titleUtf8);
    static void SetIcon(Hwnd hwnd, const gfx::Icon& icon);
    static void SetSize(Hwnd hwnd, int width, int height);
    static void Present(Hwnd hwnd, const gfx::Bitmap& picture);
    static void Poll(std::vector<DisplayInput>& out);
};

}  // namespace ui
