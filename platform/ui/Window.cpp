/*
 * Ties a Window object to a window handle and releases it again. SubclassWindow makes the binding
 * and UnsubclassWindow undoes it, both working on the window's data through OnWindowThread.
 * Unhandled messages pass from WindowProc to DefaultProc and on to the class procedure. Ownership
 * is a separate flag that decides whether the destructor also destroys the window.
 */
#include "platform/ui/Window.h"

#include "platform/ui/WindowGeometry.h"
#include "platform/ui/WindowManager.h"

namespace ui {

Window::~Window() {
    Hwnd hwnd = m_hWnd;
    if (!hwnd) return;
    // Copied now because UnsubclassWindow clears the flag.
    bool owns = m_ownsWindow;
    // Let go first, so the teardown never calls into a half-destroyed object.
    UnsubclassWindow();
    if (owns) ui::DestroyWindow(hwnd);
}

LResult Window::WindowProc(uint32_t msg, WParam wParam, LParam lParam) { return DefaultProc(msg, wParam, lParam); }

bool Window::SubclassDlgItem(int id, Window* parent) {
    if (!parent) return false;
    Hwnd control = ui::GetDlgItem(parent->m_hWnd, id);
    return control && SubclassWindow(control);
}

bool Window::SubclassWindow(Hwnd hwnd) {
    // An object holds one window at a time, and a window one object: the check on d.object below
    // refuses a second.
    if (m_hWnd) return false;
    return WindowManager::OnWindowThread<bool>(hwnd, false, [this](WindowData& d) {
        if (d.object) return false;
        // As the framework does: the object knows its window during PreSubclassWindow,
        // and messages reach it only after.
        m_hWnd = d.hwnd;
        PreSubclassWindow();
        if (!WindowManager::Local(d.hwnd)) {
            // Cleared again so the object counts as unbound and a later SubclassWindow is not
            // refused.
            m_hWnd = 0;
            return false;
        }
        WindowManager::Bind(d, this);
        return true;
    });
}

Hwnd Window::UnsubclassWindow() {
    Hwnd hwnd = m_hWnd;
    if (!hwnd) return 0;
    WindowManager::OnWindowThread<int>(hwnd, 0, [this](WindowData& d) {
        // The check leaves the binding alone if the window belongs to another object.
        if (d.object == this) WindowManager::Unbind(d);
        return 0;
    });
    m_hWnd = 0;
    m_ownsWindow = false;
    return hwnd;
}

Window* Window::FromHandle(Hwnd hwnd) { return WindowManager::BoundObject(hwnd); }

// Replays the stored message, so parameters a handler changed in its own copies have no effect
// here.
LResult Window::Default() { return DefaultProc(m_curMsg, m_curWParam, m_curLParam); }

LResult Window::DefaultProc(uint32_t msg, WParam wParam, LParam lParam) {
    WindowData* d = WindowManager::Local(m_hWnd);
    // Looks the window up on each call, so an object whose window is gone gets 0.
    return d ? WindowManager::ClassProc(*d, msg, wParam, lParam) : 0;
}

Window* Window::GetParent() const { return FromHandle(ui::GetParent(m_hWnd)); }

bool Window::DestroyWindow() { return ui::DestroyWindow(m_hWnd); }

bool Window::ModifyStyle(uint32_t remove, uint32_t add, uint32_t swpFlags) const {
    return WindowManager::OnWindowThread<bool>(m_hWnd, false, [=](WindowData& d) {
        // Removal comes first, so a bit in both masks ends up set: style 5, remove 1, add 3 gives
        // 7.
        uint32_t style = (d.style & ~remove) | add;
        if (style == d.style) return false;
        d.style = style;
        if (swpFlags) {
            WindowGeometry::SetPos(d, 0, 0, 0, 0, 0,
                                   swpFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return true;
    });
}

void Window::BindCreatedWindow(Hwnd hwnd) {
    // Takes ownership only if the object is already bound to this very window.
    if (hwnd && m_hWnd == hwnd) m_ownsWindow = true;
}

void Window::Detach() { UnsubclassWindow(); }

}  // namespace ui
