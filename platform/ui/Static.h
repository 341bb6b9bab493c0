#pragma once
// Object side of a text label ("static" class). The class procedure draws the text
// (left, centred or right, prefixes processed unless SS_NOPREFIX) over the erased
// background, redraws with erasing whenever the text changes, and with SS_OWNERDRAW
// asks the parent to draw it (WM_DRAWITEM, ODT_STATIC).
#include "platform/ui/Window.h"

namespace ui {

class Static : public Window {};

}  // namespace ui
