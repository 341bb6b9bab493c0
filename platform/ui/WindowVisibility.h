#pragma once
// Internal: showing, hiding, minimising and enabling a window, and what each asks of
// the display and the local window registry. Window's thread only.
#include "platform/ui/WindowData.h"

namespace ui {

class WindowVisibility {
public:
    // ShowWindow: whether the window was visible before.
    static bool Show(WindowData& data, int command);
    // The window and every ancestor are shown.
    static bool IsVisible(const WindowData& data);
    // EnableWindow: whether the window was disabled before.
    static bool Enable(WindowData& data, bool enable);

private:
    static void OpenOnDisplay(WindowData& data);
    static void Hide(WindowData& data);
};

}  // namespace ui
