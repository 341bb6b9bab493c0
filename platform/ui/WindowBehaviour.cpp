/*
 * Carries the default message processing: Handle() switches on the message and answers it from the
 * window's WindowData record or through a helper. Text and icon changes go into the record first
 * and from there to the display, if the window is open on it. Owner drawing makes a round trip: a
 * control sends WM_DRAWITEM to its parent, and the default processing there hands the record back
 * to the control's bound object.
 */
#include "platform/ui/WindowBehaviour.h"

#include <algorithm>
#include <cstring>

#include "platform/display/Display.h"
#include "platform/text/Text.h"
#include "platform/ui/TopLevelPublication.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowInternals.h"
#include "platform/ui/WindowLifecycle.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/WindowVisibility.h"

namespace ui {

namespace {

constexpr gfx::Color kBorderColor = gfx::Rgb(100, 100, 100);

// Takes one pixel off each side for WS_BORDER, the same pixels PaintBorder fills. Each edge is
// clamped to the opposite one, so a tiny rectangle becomes empty but never inverted: left 0, right
// 1 gives left 1, right 1.
void ShrinkByBorder(const WindowData& d, gfx::Rect& rect) {
    if (!(d.style & WS_BORDER)) return;
    rect.left = std::min(rect.left + 1, rect.right);
    rect.top = std::min(rect.top + 1, rect.bottom);
    rect.right = std::max(rect.right - 1, rect.left);
    rect.bottom = std::max(rect.bottom - 1, rect.top);
}

// Coordinates start at the window's own corner, so only the size of windowRect is used, not its
// position in the parent.
void PaintBorder(const WindowData& d, gfx::Dc* dc) {
    if (!dc || !(d.style & WS_BORDER)) return;
    int w = d.windowRect.Width();
    int h = d.windowRect.Height();
    dc->FillSolidRect({0, 0, w, 1}, kBorderColor);
    dc->FillSolidRect({0, h - 1, w, h}, kBorderColor);
    dc->FillSolidRect({0, 0, 1, h}, kBorderColor);
    dc->FillSolidRect({w - 1, 0, w, h}, kBorderColor);
}

// The owner-drawn control's object draws itself (the framework's reflection).
LResult ReflectDrawItem(LParam lParam) {
    auto* record = reinterpret_cast<DrawItemRecord*>(lParam);
    if (!record) return 0;
    Window* control = WindowManager::BoundObject(record->hwndItem);
    if (!control) return 0;
    control->DrawItem(record);
    return 1;
}

}  // namespace

gfx::Color WindowBehaviour::Background() const { return gfx::Rgb(255, 255, 255); }

std::string WindowBehaviour::PublishedClassName() const { return m_window.className; }

void WindowBehaviour::Invalidate() { InvalidateLocal(m_window, nullptr, true); }

// The record and `dc` are passed by address and the record lives on this stack frame, so the
// parent must finish with both before Dispatch returns.
void WindowBehaviour::AskParentToDraw(uint32_t controlType, uint32_t itemState, gfx::Dc& dc) {
    const WindowData& d = m_window;
    DrawItemRecord record;
    record.CtlType = controlType;
    record.CtlID = uint32_t(d.id);
    record.itemAction = ODA_DRAWENTIRE;
    record.itemState = itemState | ((d.style & WS_DISABLED) ? ODS_DISABLED : 0);
    record.hwndItem = d.hwnd;
    record.hDC = &dc;
    record.rcItem = {0, 0, d.ClientWidth(), d.ClientHeight()};
    WindowManager::Dispatch(d.parent, WM_DRAWITEM, WParam(d.id), LParam(&record));
}

LResult WindowBehaviour::SetText(const char* value) {
    WindowData& d = m_window;
    std::string_view next = value ? value : "";
    // The same text again changes nothing, so nothing is redrawn or re-announced.
    if (next == d.text) return 1;
    d.text = next;
    // Only top-level windows have a title elsewhere. The publication may be null, as publishing
    // can fail, and the display may not be open, so each is checked separately.
    if (d.IsTopLevel()) {
        std::string utf8 = text::ToUtf8(d.text);
        if (d.publication) d.publication->SetTitle(utf8);
        if (d.displayOpen) display::SetTitle(d.hwnd, utf8);
    }
    // Runs after the record holds the new text, so an override reads the new value.
    TextChanged();
    return 1;
}

// `size` counts the terminating zero. With size 4 and two double-byte characters, 3 bytes are
// available, the cut falls back to 2, and 2 is returned. Refusing size 0 keeps the subtraction
// from wrapping.
LResult WindowBehaviour::GetText(WParam size, char* buffer) const {
    const WindowData& d = m_window;
    if (!buffer || size == 0) return 0;
    // Never ends inside a double-byte character.
    size_t count = text::TruncateCp936(d.text, size_t(size) - 1).size();
    std::memcpy(buffer, d.text.data(), count);
    buffer[count] = '\0';
    return LResult(count);
}

// Any kind other than ICON_BIG uses the small slot. The result is the handle set before, 0 if
// none; a null handle empties the slot.
LResult WindowBehaviour::SetIcon(WParam kind, LParam handle) {
    WindowData& d = m_window;
    const gfx::Icon* icon = reinterpret_cast<const gfx::Icon*>(handle);
    LParam& slot = kind == ICON_BIG ? d.iconBigHandle : d.iconSmallHandle;
    gfx::Icon& copy = kind == ICON_BIG ? d.iconBig : d.iconSmall;
    LParam previous = slot;
    slot = handle;
    copy = icon ? *icon : gfx::Icon();
    if (kind == ICON_BIG && d.displayOpen && icon) display::SetIcon(d.hwnd, *icon);
    return previous;
}

void WindowBehaviour::RestoreToFront() {
    WindowData& d = m_window;
    // A hidden window stays hidden: only its program knows when to show it.
    if (!d.IsTopLevel() || !(d.style & WS_VISIBLE)) return;
    // Restored before it is raised; a window that is not minimised is only raised.
    if (d.iconic) WindowVisibility::Show(d, SW_RESTORE);
    if (d.displayOpen) display::Raise(d.hwnd);
}

LResult WindowBehaviour::Handle(uint32_t msg, WParam wParam, LParam lParam) {
    WindowData& d = m_window;
    switch (msg) {
    case WM_NCCREATE:
        return 1;
    case WM_NCCALCSIZE:
        if (!lParam) return 0;
        // A nonzero wParam means lParam points to NcCalcSizeParams, whose first rectangle is
        // adjusted; otherwise it points to a bare rectangle. Both are changed in place.
        if (wParam) {
            ShrinkByBorder(d, reinterpret_cast<NcCalcSizeParams*>(lParam)->rgrc[0]);
        } else {
            ShrinkByBorder(d, *reinterpret_cast<gfx::Rect*>(lParam));
        }
        return 0;
    case WM_NCPAINT:
        PaintBorder(d, reinterpret_cast<gfx::Dc*>(wParam));
        return 0;
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: {
        auto* dc = reinterpret_cast<gfx::Dc*>(wParam);
        if (!dc) return 0;
        dc->FillSolidRect({0, 0, d.ClientWidth(), d.ClientHeight()}, Background());
        return 1;
    }
    case WM_PAINT: {
        PaintDc dc(d.hwnd);
        return 0;
    }
    case WM_SETTEXT:
        return SetText(reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
        return GetText(wParam, reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH:
        return LResult(d.text.size());
    case WM_SETFONT:
        // Only the pointer is kept, so the font must outlive its use by the window.
        d.font = reinterpret_cast<const gfx::Font*>(wParam);
        if (lParam) Invalidate();
        return 0;
    case WM_GETFONT:
        return LResult(d.font);
    case WM_CLOSE:
        // The record owns this behaviour object, so nothing of either is touched after the call.
        WindowLifecycle::Destroy(d.hwnd);
        return 0;
    case WM_SETICON:
        return SetIcon(wParam, lParam);
    case WM_DRAWITEM:
        return ReflectDrawItem(lParam);
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system and masked off: 0xF122
        // still counts as SC_RESTORE (0xF120).
        if ((wParam & 0xFFF0) == SC_RESTORE) RestoreToFront();
        return 0;
    default:
        return 0;
    }
}

}  // namespace ui
