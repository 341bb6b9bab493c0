#pragma once
// A window object: binds a C++ object to a window of the window system. Messages for
// the window go through the object's WindowProc first; Default() hands them to the
// window's own class procedure (button, static, progress control, dialog, plain).
//
// An object gets its window by creating it (Dialog::Create) or by subclassing an
// existing one (SubclassDlgItem / SubclassWindow). When the window is destroyed the
// object is let go (m_hWnd becomes 0). Destroying the object first unbinds it and,
// for a window it created itself, destroys the window.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/Dc.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Icon.h"
#include "platform/gfx/Types.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Records.h"
#include "platform/ui/Types.h"
#include "platform/ui/WindowApi.h"

namespace ui {

class Window {
public:
    Window() = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Every message for the bound window arrives here first.
    virtual LResult WindowProc(uint32_t msg, WParam wParam, LParam lParam);
    // Called once the object is bound to an existing window (before it sees any message).
    virtual void PreSubclassWindow() {}
    // Called for every WM_DRAWITEM the parent receives for this control.
    virtual void DrawItem(DrawItemRecord* record) { (void)record; }
    // Type identification (the name of the most derived class that declares one).
    virtual const char* GetRuntimeClassName() const { return "Window"; }

    // Binding.
    bool SubclassDlgItem(int id, Window* parent);
    bool SubclassWindow(Hwnd hwnd);
    Hwnd UnsubclassWindow();
    static Window* FromHandle(Hwnd hwnd);  // the bound object or null (window's thread only)

    // The class procedure's processing of the message being handled (or of any message).
    LResult Default();
    LResult DefaultProc(uint32_t msg, WParam wParam, LParam lParam);

    // Conveniences over the free functions, for the bound window.
    Hwnd GetSafeHwnd() const { return m_hWnd; }
    Window* GetParent() const;
    Hwnd GetParentHwnd() const { return ui::GetParent(m_hWnd); }
    Hwnd GetDlgItem(int id) const { return ui::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ui::GetDlgCtrlID(m_hWnd); }
    LResult SendWindowMessage(uint32_t msg, WParam w = 0, LParam l = 0) const { return ui::SendWindowMessage(m_hWnd, msg, w, l); }
    bool PostWindowMessage(uint32_t msg, WParam w = 0, LParam l = 0) const { return ui::PostWindowMessage(m_hWnd, msg, w, l); }
    bool SetCaption(const std::string& textCp936) const { return ui::SetCaption(m_hWnd, textCp936); }
    std::string GetCaption() const { return ui::GetCaption(m_hWnd); }
    bool EnableWindow(bool enable = true) const { return ui::EnableWindow(m_hWnd, enable); }
    bool IsWindowEnabled() const { return ui::IsWindowEnabled(m_hWnd); }
    bool ShowWindow(int command) const { return ui::ShowWindow(m_hWnd, command); }
    bool IsWindowVisible() const { return ui::IsWindowVisible(m_hWnd); }
    bool IsIconic() const { return ui::IsIconic(m_hWnd); }
    bool UpdateWindow() const { return ui::UpdateWindow(m_hWnd); }
    bool DestroyWindow();
    uint32_t GetStyle() const { return ui::GetStyle(m_hWnd); }
    // Removes then adds style bits; with swpFlags != 0 also SetWindowPos(swpFlags | no move/size/z-order).
    bool ModifyStyle(uint32_t remove, uint32_t add, uint32_t swpFlags = 0) const;
    const gfx::Font* GetFont() const { return ui::GetFont(m_hWnd); }
    bool SetProperty(const std::string& name, uintptr_t value) const { return ui::SetProperty(m_hWnd, name, value); }
    uintptr_t GetProperty(const std::string& name) const { return ui::GetProperty(m_hWnd, name); }
    gfx::Rect GetWindowRect() const { return ui::GetWindowRect(m_hWnd); }
    gfx::Rect GetClientRect() const { return ui::GetClientRect(m_hWnd); }
    gfx::Point ScreenToClient(gfx::Point p) const { return ui::ScreenToClient(m_hWnd, p); }
    bool SetWindowPos(Hwnd after, int x, int y, int cx, int cy, uint32_t flags) const {
        return ui::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
    }
    bool Invalidate(bool erase = true) const { return ui::InvalidateRect(m_hWnd, nullptr, erase); }
    bool InvalidateRect(const gfx::Rect* rect, bool erase = true) const {
        return ui::InvalidateRect(m_hWnd, rect, erase);
    }
    int ShowMessageBox(const std::string& textCp936, const std::string& captionCp936 = {}, uint32_t type = MB_OK) const {
        return ui::ShowMessageBox(m_hWnd, textCp936, captionCp936, type);
    }

    // Atomic because other threads read it (e.g. a worker changing a label's text)
    // while the window's thread may let the object go.
    std::atomic<Hwnd> m_hWnd{0};

protected:
    // For objects that create their window themselves: destroyed with the object.
    void BindCreatedWindow(Hwnd hwnd);

private:
    friend class WindowManager;
    void Detach();
    bool m_ownsWindow = false;
    // The message being handled, for Default().
    uint32_t m_curMsg = 0;
    WParam m_curWParam = 0;
    LParam m_curLParam = 0;
};

// A drawing context for painting the window's client area (BeginPaint/EndPaint):
// sends WM_ERASEBKGND first when the invalidation asked for erasing, and clips to the
// area being painted. Only inside WM_PAINT handling, on the window's thread.
class PaintDc {
public:
    explicit PaintDc(Hwnd hwnd);
    explicit PaintDc(const Window& window) : PaintDc(window.m_hWnd) {}
    ~PaintDc();
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;

    gfx::Dc& Dc() { return *m_dc; }
    gfx::Dc* operator->() { return m_dc.get(); }
    gfx::Rect PaintRect() const { return m_paintRect; }  // client coordinates
    bool Erased() const { return m_erased; }

private:
    Hwnd m_hwnd;
    std::unique_ptr<gfx::Dc> m_dc;
    gfx::Rect m_paintRect{};
    bool m_erased = false;
};

// A drawing context for the client area outside painting (GetDC/ReleaseDC); what is
// drawn shows in the next presented frame. Window's thread only.
class WindowDc {
public:
    explicit WindowDc(Hwnd hwnd);
    explicit WindowDc(const Window& window) : WindowDc(window.m_hWnd) {}
    ~WindowDc();
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    gfx::Dc& Dc() { return *m_dc; }
    gfx::Dc* operator->() { return m_dc.get(); }

private:
    Hwnd m_hwnd;
    std::unique_ptr<gfx::Dc> m_dc;
};

}  // namespace ui
