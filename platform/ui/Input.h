#pragma once
// Input for a top-level window in client coordinates of that window, as the display
// delivers it: routed to the child under the point (or the capture window) as
// WM_MOUSEMOVE / WM_LBUTTONDOWN / WM_LBUTTONUP, WM_MOUSELEAVE to a tracking window
// the mouse left, keys to the dialog keyboard (Escape, Enter) or the window.
// The display pump calls these; tests call them to act as the user. Window's thread only.
#include <cstdint>

#include "platform/ui/Types.h"

namespace ui {

void InputMouseMove(Hwnd topLevel, int x, int y);
void InputMouseButton(Hwnd topLevel, int x, int y, bool down);
void InputMouseLeave(Hwnd topLevel);
void InputKeyDown(Hwnd topLevel, int virtualKey);

// How many leave-notification requests (TrackMouseEvent with TME_LEAVE) `hwnd` made
// and whether one is outstanding; for checking the tracking from outside.
int GetLeaveRequestCount(Hwnd hwnd);
bool IsLeaveTracked(Hwnd hwnd);

}  // namespace ui
