#pragma once
// The narrow table a video system implements for display::*. One backend per
// process, created on first use on the UI thread (see Display.cpp): the screen's
// (SDL) or the headless one, side by side as equals.
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Display.h"

namespace display {

class Backend {
public:
    virtual ~Backend() = default;

    virtual bool Open(WindowId id, int width, int height, const std::string& titleUtf8, const gfx::Icon* icon) = 0;
    virtual void Close(WindowId id) = 0;
    virtual bool IsOpen(WindowId id) const = 0;
    virtual void SetTitle(WindowId id, const std::string& titleUtf8) = 0;
    virtual void SetIcon(WindowId id, const gfx::Icon& icon) = 0;
    virtual void Show(WindowId id) = 0;
    virtual void Hide(WindowId id) = 0;
    virtual bool IsShown(WindowId id) const = 0;
    virtual void SetSize(WindowId id, int width, int height) = 0;
    virtual void SetPosition(WindowId id, int x, int y) = 0;
    virtual gfx::Rect GetBounds(WindowId id) const = 0;
    virtual gfx::Rect GetWorkArea() const = 0;
    virtual void Raise(WindowId id) = 0;
    virtual void Minimize(WindowId id) = 0;
    virtual WindowId Frontmost() const = 0;
    virtual void Present(WindowId id, const gfx::Bitmap& picture) = 0;
    virtual size_t PollEvents(std::vector<Event>& out) = 0;
    virtual bool WaitEvent(int timeoutMs) = 0;
    // Any thread: makes a WaitEvent return with a `wake` event.
    virtual void Wake() = 0;
    virtual bool IsHeadless() const = 0;
    // Whether PollEvents can ever give input (a screen's backend), so callers need to look.
    virtual bool ProducesInput() const = 0;
};

// The backend of a real screen; null when none can be used (no screen, no video driver).
std::unique_ptr<Backend> CreateScreenBackend();

}  // namespace display
