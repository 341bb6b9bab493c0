#pragma once
// The window system's free functions. Unless a comment says otherwise they may be
// called from any thread: a call from a thread other than the window's own is carried
// out on the window's thread (the caller blocks until it was handled) and gives 0 /
// false / empty at once when the window is gone or is destroyed before its turn.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gfx/Font.h"
#include "platform/gfx/Types.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Records.h"
#include "platform/ui/Types.h"

namespace ui {

class Window;

// Creation (on the calling thread, which becomes the window's thread). Class names:
// "Dialog", "button", "static", "msctls_progress32", "MessageBox"; any other name
// gets the plain default processing. x, y, cx, cy in pixels, relative to the
// parent's client area (screen for a top-level window). `object`, when given, is
// bound before the first message. Sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// WM_SIZE, and shows the window when the style has WS_VISIBLE. 0 on failure.
Hwnd CreateWindowWithStyles(uint32_t exStyle, const std::string& className, const std::string& textCp936, uint32_t style, int x,
                    int y, int cx, int cy, Hwnd parent, int id, Window* object = nullptr);

// Messages.
LResult SendWindowMessage(Hwnd hwnd, uint32_t msg, WParam wParam = 0, LParam lParam = 0);
bool PostWindowMessage(Hwnd hwnd, uint32_t msg, WParam wParam = 0, LParam lParam = 0);
// Ends the calling thread's message loop with `exitCode` once its posted messages are handled.
void PostQuitMessage(int exitCode = 0);

// Existence, relations, Z order (children are listed topmost first).
bool IsWindow(Hwnd hwnd);
// The oldest top-level window of this process with the class name (any thread); 0 when none.
Hwnd FindTopWindow(const std::string& className);
Hwnd GetParent(Hwnd hwnd);
Hwnd GetOwner(Hwnd hwnd);
Hwnd GetDlgItem(Hwnd dialog, int id);
int GetDlgCtrlID(Hwnd hwnd);
Hwnd GetTopWindow(Hwnd parent);                // topmost child, 0 when none
Hwnd GetWindow(Hwnd hwnd, uint32_t relation);  // GW_*
std::string GetWindowClassName(Hwnd hwnd);

// State.
bool SetCaption(Hwnd hwnd, const std::string& textCp936);
std::string GetCaption(Hwnd hwnd);
bool EnableWindow(Hwnd hwnd, bool enable);  // result: whether the window was disabled before
bool IsWindowEnabled(Hwnd hwnd);
bool ShowWindow(Hwnd hwnd, int command);  // result: whether the window was visible before
bool IsWindowVisible(Hwnd hwnd);          // the window and every ancestor are shown
bool IsIconic(Hwnd hwnd);
uint32_t GetStyle(Hwnd hwnd);
uint32_t GetExStyle(Hwnd hwnd);
void SetStyle(Hwnd hwnd, uint32_t style);
const gfx::Font* GetFont(Hwnd hwnd);  // WM_GETFONT

// Properties (a value of 0 means "none").
bool SetProperty(Hwnd hwnd, const std::string& name, uintptr_t value);
uintptr_t GetProperty(Hwnd hwnd, const std::string& name);
uintptr_t RemoveProperty(Hwnd hwnd, const std::string& name);

// Geometry. Window rectangles are in screen coordinates; the client rectangle has
// its top-left at (0, 0).
gfx::Rect GetWindowRect(Hwnd hwnd);
gfx::Rect GetClientRect(Hwnd hwnd);
gfx::Point ScreenToClient(Hwnd hwnd, gfx::Point screen);
gfx::Point ClientToScreen(Hwnd hwnd, gfx::Point client);
bool SetWindowPos(Hwnd hwnd, Hwnd after, int x, int y, int cx, int cy, uint32_t flags);
bool MoveWindow(Hwnd hwnd, int x, int y, int cx, int cy, bool repaint = true);

// Painting: invalidation is coalesced; WM_ERASEBKGND and WM_PAINT follow when the
// window's thread has no message waiting. `rect` is in client coordinates; null = all.
bool InvalidateRect(Hwnd hwnd, const gfx::Rect* rect, bool erase);
bool ValidateRect(Hwnd hwnd, const gfx::Rect* rect);
bool UpdateWindow(Hwnd hwnd);  // paints the window and its children now
bool RedrawFrame(Hwnd hwnd);   // non-client area repainted (WM_NCPAINT)

// Mouse.
bool TrackMouseEvent(TrackMouseEventRecord* request);  // UI thread only
Hwnd SetCapture(Hwnd hwnd);                            // UI thread only
bool ReleaseCapture();
Hwnd GetCapture();

// Timers (window's thread only). WM_TIMER with the id arrives every `intervalMs`
// milliseconds once nothing else is waiting; missed ticks are not made up. Setting an
// id again restarts it. A window's timers end with the window.
bool SetTimer(Hwnd hwnd, uintptr_t id, unsigned intervalMs);
// A timer on the thread's frame clock: WM_TIMER with the id once per frame (about every
// 16 ms), just before the frame is painted, so what the tick changes shows in that very
// frame and the tick and the painting cost one wake-up. Ends like any other timer.
bool SetFrameTimer(Hwnd hwnd, uintptr_t id);
bool KillTimer(Hwnd hwnd, uintptr_t id);

// Lifetime.
bool DestroyWindow(Hwnd hwnd);

// A modal box with the caption, the text, an information icon (MB_ICONINFORMATION)
// and one OK button, owned by `owner` (disabled while the box is up). The box runs on
// the owner's thread, which keeps handling messages meanwhile; the call returns IDOK
// once the box was answered (OK, Enter, Esc, or WM_COMMAND IDOK sent from outside),
// or 0 when the owner is destroyed first.
int ShowMessageBox(Hwnd owner, const std::string& textCp936, const std::string& captionCp936, uint32_t type);

// Dialog units of the 12-pixel dialog font to pixels (6 x 12 pixels per 4 x 8 units);
// the position and the size are each rounded on their own.
gfx::Rect MapDialogRect(const gfx::Rect& dialogUnits);

}  // namespace ui
