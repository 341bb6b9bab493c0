#pragma once
// Internal to the window system: the built-in processing of a window class as an
// object. Every window gets one of its class (see WindowClassRegistry), which keeps
// the state only windows of that class have. This base is the plain processing every
// class falls back on; a control kind derives from it, keeps its own state, and has
// its setters invalidate only when the state really changed. Only WM_PAINT handling
// draws. Window's thread only.
#include <cstdint>
#include <string>

#include "platform/gfx/Dc.h"
#include "platform/gfx/Types.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Types.h"

namespace ui {

struct WindowData;

class WindowBehaviour {
public:
    explicit WindowBehaviour(WindowData& window) : m_window(window) {}
    virtual ~WindowBehaviour() = default;
    // The face of dialogs and controls.
    static constexpr gfx::Color kFaceColor = gfx::Rgb(240, 240, 240);
    WindowBehaviour(const WindowBehaviour&) = delete;
    WindowBehaviour& operator=(const WindowBehaviour&) = delete;

    // The class's processing of a message (what Window::Default() reaches).
    virtual LResult Handle(uint32_t msg, WParam wParam, LParam lParam);
    // What WM_ERASEBKGND fills the client area with.
    virtual gfx::Color Background() const;
    // The class name other processes find a top-level window of this class under.
    virtual std::string PublishedClassName() const;
    // The dialog keyboard (Esc and Enter become commands) applies to the window and its controls.
    virtual bool UsesDialogKeys() const { return false; }
    // The command Enter gives when the dialog keyboard applies.
    virtual int DefaultCommandId() const { return IDOK; }
    // Called after the enabled state changed.
    virtual void EnabledChanged() {}

protected:
    WindowData& Data() const { return m_window; }
    // The whole client area is redrawn with erasing.
    void Invalidate();
    // Asks the parent to draw an owner-drawn control into `dc` (WM_DRAWITEM).
    void AskParentToDraw(uint32_t controlType, uint32_t itemState, gfx::Dc& dc);
    // Called after WM_SETTEXT changed the text (never for the same text again).
    virtual void TextChanged() {}

private:
    LResult SetText(const char* value);
    LResult GetText(WParam size, char* buffer) const;
    LResult SetIcon(WParam kind, LParam handle);
    // SC_RESTORE: a shown top-level window leaves the taskbar and comes in front of the others.
    void RestoreToFront();

    WindowData& m_window;
};

}  // namespace ui
