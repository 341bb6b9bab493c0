#pragma once
// What a top-level window shows: its own surface with its visible children composed
// over it in Z order. This is the picture presented on the display, and what tests
// compare pixel for pixel. Window's thread only.
#include <cstdint>

#include "platform/gfx/Bitmap.h"
#include "platform/ui/Types.h"

namespace ui {

// The composed picture of `hwnd` and its visible descendants as they stand now
// (pending painting is not done first; pump messages for that). Empty when not a window.
gfx::Bitmap ComposeFrame(Hwnd hwnd);
// The surface of one window alone (window rectangle size, non-client area included).
gfx::Bitmap GetWindowSurface(Hwnd hwnd);
// How many frames were handed to the display (or would have been, headless) for a shown top-level window.
uint64_t GetPresentedFrameCount(Hwnd topLevel);

}  // namespace ui
