#pragma once
// The screen: top-level windows shown on the desktop, their pictures and the input
// that comes back. Call everything on the UI thread only, except Wake().
//
// Windows are borderless, fixed in size and centred on the screen when opened;
// they stay hidden until Show(). The window system composes each top-level surface
// itself and hands the finished 24-bit picture to Present().
//
// Without a display ($DISPLAY and $WAYLAND_DISPLAY unset), with $QUILLARN_HEADLESS=1, or
// when the screen cannot be used, the windows live off-screen (the headless backend, which
// never loads the video system). With $QUILLARN_FRAME_DIR set,
// presented pictures are also saved there as frame-0001.bmp, frame-0002.bmp, ...
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Icon.h"
#include "platform/gfx/Types.h"

namespace display {

// Chosen by the caller (e.g. the top-level window's handle); 0 is never a window.
using WindowId = uint32_t;

enum class EventKind {
    mouseMove,     // x, y in client coordinates; buttons = held buttons
    mouseDown,     // x, y, button
    mouseUp,       // x, y, button
    mouseLeave,    // the pointer left the window
    keyDown,       // key (virtual-key code)
    keyUp,         // key
    closeRequest,  // the user asked to close the window (e.g. from the taskbar)
    exposed,       // the window must be presented again
    focusGained,
    focusLost,
    minimized,
    restored,
    wake,  // Wake() was called
};

enum MouseButton : int { buttonNone = 0, buttonLeft = 1, buttonMiddle = 2, buttonRight = 3 };

// Virtual-key codes for keys the window system handles.
constexpr int keyBack = 0x08;
constexpr int keyTab = 0x09;
constexpr int keyReturn = 0x0D;
constexpr int keyEscape = 0x1B;
constexpr int keySpace = 0x20;
constexpr int keyLeft = 0x25;
constexpr int keyUp = 0x26;
constexpr int keyRight = 0x27;
constexpr int keyDown = 0x28;

struct Event {
    EventKind kind = EventKind::wake;
    WindowId window = 0;
    int x = 0;
    int y = 0;
    int button = buttonNone;
    int key = 0;
};

// Opens a hidden window of width x height pixels, centred on the screen. False when the
// id is already open or the window cannot be made. `icon` may be null.
bool Open(WindowId id, int width, int height, const std::string& titleUtf8, const gfx::Icon* icon);
void Close(WindowId id);
bool IsOpen(WindowId id);

void SetTitle(WindowId id, const std::string& titleUtf8);
void SetIcon(WindowId id, const gfx::Icon& icon);
void Show(WindowId id);
void Hide(WindowId id);
bool IsShown(WindowId id);
// Resizes keeping the top-left corner; moves to screen position (x, y).
void SetSize(WindowId id, int width, int height);
void SetPosition(WindowId id, int x, int y);
gfx::Rect GetBounds(WindowId id);  // screen coordinates
gfx::Rect GetWorkArea();           // the usable screen area
// Brings the window in front of the others with the input, restoring it first when minimised.
void Raise(WindowId id);
void Minimize(WindowId id);
// The shown window in front of the others: the one with the input on a screen; 0 when none.
WindowId Frontmost();

// Shows the picture in the window (its top-left corner at the client's top-left).
void Present(WindowId id, const gfx::Bitmap& picture);

// Appends all pending events; returns how many were added.
size_t PollEvents(std::vector<Event>& out);
// Blocks up to timeoutMs (negative: no limit) for an event; true if one is pending.
bool WaitEvent(int timeoutMs);
// Thread-safe: makes a WaitEvent on the UI thread return (yields a `wake` event).
void Wake();

// True when the windows are not on a real screen.
bool IsHeadless();
// Whether PollEvents may give anything: input from a screen, or a held-back frame to save.
// A UI thread need not look at a display that wants no polling.
bool WantsPolling();
// Saves any frame still held back by the rate limit of $QUILLARN_FRAME_DIR.
void FlushFrames();
// Closes every window and shuts the video system down (also done at process exit).
void Shutdown();

}  // namespace display
