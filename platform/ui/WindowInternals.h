#pragma once
// Internal to the window system: operations shared by its source files. All of them
// run on the window's own thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gfx/Dc.h"
#include "platform/gfx/Font.h"
#include "platform/ui/WindowData.h"

namespace ui {

// Painting and presenting.
void InvalidateLocal(WindowData& data, const gfx::Rect* rect, bool erase);
void InvalidateTree(WindowData& data);  // window, frame and all descendants, with erase
void MarkFrameDirty(const WindowData& data);
bool PaintPass(ThreadQueue& queue);  // true when anything was painted
void PaintTree(Hwnd hwnd);           // UpdateWindow
void PresentDirty(ThreadQueue& queue);
gfx::Bitmap ComposeLocal(const WindowData& data);
const gfx::Font& DefaultGuiFont();

// Timers.
bool DispatchDueTimer(ThreadQueue& queue);  // true when a WM_TIMER was dispatched
std::optional<std::chrono::steady_clock::time_point> NextTimerDue(const ThreadQueue& queue);
bool HasFrameTimers(const ThreadQueue& queue);
bool DispatchFrameTimers(ThreadQueue& queue);  // true when a WM_TIMER was dispatched
void ForgetTimers(ThreadQueue& queue, Hwnd hwnd);

// Input and the loop.
void PostLeaveIfTracked(Hwnd hwnd);
void DispatchPosted(const PostedMessage& message);
// Esc and Enter work the commands of a window that uses the dialog keyboard; other keys go to it as WM_KEYDOWN.
void HandleDialogKey(WindowData& top, int virtualKey);

}  // namespace ui
