#pragma once
// The narrow table a video system implements for display::*. One backend per
// process, created on first use on the UI thread (see Display.cpp).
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
    virtual void Present(WindowId id, const gfx::Bitmap& picture) = 0;
    virtual size_t PollEvents(std::vector<Event>& out) = 0;
    virtual bool WaitEvent(int timeoutMs) = 0;
    virtual bool IsHeadless() const = 0;
};

// Made by the backend implementation the build selects. `headless` asks for an
// off-screen video driver.
std::unique_ptr<Backend> CreateBackend(bool headless);
// Thread-safe wake-up of the backend's WaitEvent; does nothing before it exists.
void WakeBackend();

}  // namespace display
