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
void InvalidateTree(WindowData& data);           // window, frame and all descendants, with erase
void MarkFrameDirty(const WindowData& data);
bool PaintPass(ThreadQueue& queue);               // true when anything was painted
void PaintTree(Hwnd hwnd);                        // UpdateWindow
void PresentDirty(ThreadQueue& queue);
gfx::Bitmap ComposeLocal(const WindowData& data);
const gfx::Font& DefaultGuiFont();

// Relations and geometry.
WindowData* TopLevelData(WindowData& data);
bool IsVisibleLocal(const WindowData& data);
gfx::Point ClientOriginScreen(const WindowData& data);

// Lifetime and state.
bool DestroyLocal(Hwnd hwnd);
bool ShowLocal(WindowData& data, int command);
bool SetWindowPosLocal(WindowData& data, Hwnd after, int x, int y, int cx, int cy, uint32_t flags);

// Class procedures.
LResult DefProc(WindowData& data, uint32_t msg, WParam wParam, LParam lParam);
LResult ButtonProc(WindowData& data, uint32_t msg, WParam wParam, LParam lParam);
LResult StaticProc(WindowData& data, uint32_t msg, WParam wParam, LParam lParam);
LResult ProgressProc(WindowData& data, uint32_t msg, WParam wParam, LParam lParam);
LResult DialogProc(WindowData& data, uint32_t msg, WParam wParam, LParam lParam);
LResult MessageBoxProc(WindowData& data, uint32_t msg, WParam wParam, LParam lParam);
gfx::Color ClassBackground(const WindowData& data);
// Asks the parent to draw an owner-drawn control into `dc` (WM_DRAWITEM).
void SendDrawItem(WindowData& data, uint32_t controlType, uint32_t itemState, gfx::Dc& dc);
int RunMessageBoxLocal(Hwnd owner, const std::string& text, const std::string& caption, uint32_t type);

// Timers.
bool DispatchDueTimer(ThreadQueue& queue);        // true when a WM_TIMER was dispatched
std::optional<std::chrono::steady_clock::time_point> NextTimerDue(const ThreadQueue& queue);
void ForgetTimers(ThreadQueue& queue, Hwnd hwnd);

// Input and the loop.
void PostLeaveIfTracked(Hwnd hwnd);
void DispatchPosted(const PostedMessage& message);
bool IsDialogKind(const WindowData& data);
void HandleDialogKey(WindowData& top, int virtualKey);

}  // namespace ui
