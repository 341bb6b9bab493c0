#pragma once
// Message numbers, styles, notification codes and flag values of the window system.
// The numbers are the classic ones, so messages that travel between processes (the
// window tool, the lobby) mean the same thing on every platform.
#include <cstdint>

#include "platform/ui/Types.h"

namespace ui {

// Window messages.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_ENABLE = 0x000A;
constexpr uint32_t WM_SETTEXT = 0x000C;  // lParam: const char* (cp936, zero-terminated)
constexpr uint32_t WM_GETTEXT = 0x000D;  // wParam: buffer size, lParam: char*
constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;  // wParam: gfx::Dc*
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_QUERYDRAGICON = 0x0037;   // result: const gfx::Icon*
constexpr uint32_t WM_ICONERASEBKGND = 0x0027;  // wParam: gfx::Dc*
constexpr uint32_t WM_DRAWITEM = 0x002B;        // wParam: control id, lParam: DrawItemRecord*
constexpr uint32_t WM_SETFONT = 0x0030;         // wParam: const gfx::Font*, lParam: redraw
constexpr uint32_t WM_GETFONT = 0x0031;         // result: const gfx::Font*
constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr uint32_t WM_SETICON = 0x0080;  // wParam: ICON_BIG/ICON_SMALL, lParam: const gfx::Icon*
constexpr uint32_t WM_NCCREATE = 0x0081;
constexpr uint32_t WM_NCDESTROY = 0x0082;
constexpr uint32_t WM_NCCALCSIZE = 0x0083;  // wParam TRUE: NcCalcSizeParams*, FALSE: gfx::Rect*
constexpr uint32_t WM_NCPAINT = 0x0085;     // wParam: gfx::Dc* of the whole window
constexpr uint32_t WM_GETDLGCODE = 0x0087;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;  // wParam: MakeWParam(id, code), lParam: control Hwnd
constexpr uint32_t WM_SYSCOMMAND = 0x0112;  // wParam: SC_* (the low 4 bits are the system's)
constexpr uint32_t WM_TIMER = 0x0113;      // wParam: timer id
constexpr uint32_t WM_MOUSEMOVE = 0x0200;  // wParam: MK_* flags, lParam: client point
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr uint32_t WM_USER = 0x0400;

// Button messages.
constexpr uint32_t BM_GETCHECK = 0x00F0;
constexpr uint32_t BM_GETSTATE = 0x00F2;
constexpr uint32_t BM_SETSTATE = 0x00F3;  // wParam: pressed
constexpr uint32_t BM_SETSTYLE = 0x00F4;
constexpr uint32_t BM_CLICK = 0x00F5;
constexpr uint32_t BST_PUSHED = 0x0004;

// Progress control messages.
constexpr uint32_t PBM_SETRANGE = WM_USER + 1;
constexpr uint32_t PBM_SETPOS = WM_USER + 2;  // wParam: position; result: previous position
constexpr uint32_t PBM_DELTAPOS = WM_USER + 3;
constexpr uint32_t PBM_SETSTEP = WM_USER + 4;
constexpr uint32_t PBM_STEPIT = WM_USER + 5;
constexpr uint32_t PBM_SETRANGE32 = WM_USER + 6;  // wParam: low, lParam: high
constexpr uint32_t PBM_GETRANGE = WM_USER + 7;    // wParam: TRUE low / FALSE high, lParam: ProgressRange* or 0
constexpr uint32_t PBM_GETPOS = WM_USER + 8;

// Window styles.
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_MINIMIZE = 0x20000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
constexpr uint32_t DS_SETFONT = 0x00000040;
constexpr uint32_t DS_MODALFRAME = 0x00000080;
constexpr uint32_t DS_CENTER = 0x00000800;

// Button styles (the low 4 bits are the type).
constexpr uint32_t BS_PUSHBUTTON = 0x00;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x01;
constexpr uint32_t BS_OWNERDRAW = 0x0B;
constexpr uint32_t BS_TYPEMASK = 0x0F;

// Static styles (the low 5 bits are the type).
constexpr uint32_t SS_LEFT = 0x00;
constexpr uint32_t SS_CENTER = 0x01;
constexpr uint32_t SS_RIGHT = 0x02;
constexpr uint32_t SS_ICON = 0x03;
constexpr uint32_t SS_OWNERDRAW = 0x0D;
constexpr uint32_t SS_TYPEMASK = 0x1F;
constexpr uint32_t SS_NOPREFIX = 0x80;

// Progress styles.
constexpr uint32_t PBS_SMOOTH = 0x01;
constexpr uint32_t PBS_VERTICAL = 0x04;

// Notifications.
constexpr uint16_t BN_CLICKED = 0;

// WM_SYSCOMMAND commands. SC_RESTORE to a top-level window also brings it to the front: what
// another process asks of a running program's window.
constexpr WParam SC_RESTORE = 0xF120;

// Command ids and message box values.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_MESSAGE_TEXT = 0xFFFF;  // the text control of a message box
constexpr uint32_t MB_OK = 0x00000000;
constexpr uint32_t MB_ICONINFORMATION = 0x00000040;

// Owner drawing.
constexpr uint32_t ODT_BUTTON = 4;
constexpr uint32_t ODT_STATIC = 5;
constexpr uint32_t ODA_DRAWENTIRE = 0x0001;
constexpr uint32_t ODA_SELECT = 0x0002;
constexpr uint32_t ODA_FOCUS = 0x0004;
constexpr uint32_t ODS_SELECTED = 0x0001;
constexpr uint32_t ODS_DISABLED = 0x0004;
constexpr uint32_t ODS_FOCUS = 0x0010;

// Mouse key flags.
constexpr uint32_t MK_LBUTTON = 0x0001;

// Mouse-leave tracking.
constexpr uint32_t TME_LEAVE = 0x00000002;
constexpr uint32_t TME_CANCEL = 0x80000000;
constexpr uint32_t HOVER_DEFAULT = 0xFFFFFFFF;

// Virtual keys.
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_NOREDRAW = 0x0008;
constexpr uint32_t SWP_NOACTIVATE = 0x0010;
constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr uint32_t SWP_HIDEWINDOW = 0x0080;
constexpr uint32_t SWP_NOCOPYBITS = 0x0100;
constexpr uint32_t SWP_NOOWNERZORDER = 0x0200;
// SetWindowPos `after` values.
constexpr Hwnd HWND_TOP = 0;
constexpr Hwnd HWND_BOTTOM = 1;  // never a real handle: handles start above it

// WM_SIZE kinds.
constexpr uint32_t SIZE_RESTORED = 0;
constexpr uint32_t SIZE_MINIMIZED = 1;

// WM_SETICON kinds.
constexpr WParam ICON_SMALL = 0;
constexpr WParam ICON_BIG = 1;

// GetWindow relations.
constexpr uint32_t GW_HWNDFIRST = 0;
constexpr uint32_t GW_HWNDLAST = 1;
constexpr uint32_t GW_HWNDNEXT = 2;
constexpr uint32_t GW_HWNDPREV = 3;
constexpr uint32_t GW_OWNER = 4;
constexpr uint32_t GW_CHILD = 5;

}  // namespace ui
