#pragma once
// Object side of a push button ("button" class). The class procedure keeps the
// pressed state while the left mouse button is held on it, sends WM_COMMAND with
// BN_CLICKED to the parent when released over it, and with BS_OWNERDRAW asks the
// parent to draw it (WM_DRAWITEM, ODT_BUTTON).
#include "platform/ui/Window.h"

namespace ui {

class Button : public Window {
public:
    bool IsPressed() const { return (SendWindowMessage(BM_GETSTATE) & BST_PUSHED) != 0; }
    void SetState(bool pressed) const { SendWindowMessage(BM_SETSTATE, pressed ? 1 : 0); }
};

}  // namespace ui
