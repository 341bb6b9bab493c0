#pragma once
// The display backend of a real screen over SDL2: one borderless SDL window per
// top-level window, pictures shown through the window surface, SDL's events turned
// into display events. Made only when SDL's video system starts.
#include <SDL.h>

#include <map>
#include <memory>

#include "platform/display/Backend.h"
#include "platform/display/sdl/SdlApi.h"
#include "platform/gfx/Bitmap.h"

namespace display {

// The table behind every SDL call here; the backend exists only once it was loaded.
inline const SdlApi& Sdl() { return *SdlApi::Get(); }

class SdlBackend : public Backend {
public:
    // Starts SDL's video system; IsReady() says whether it did.
    SdlBackend();
    ~SdlBackend() override;
    bool IsReady() const { return m_ready; }

    bool Open(WindowId id, int width, int height, const std::string& titleUtf8, const gfx::Icon* icon) override;
    void Close(WindowId id) override;
    bool IsOpen(WindowId id) const override { return m_windows.count(id) != 0; }
    void SetTitle(WindowId id, const std::string& titleUtf8) override;
    void SetIcon(WindowId id, const gfx::Icon& icon) override;
    void Show(WindowId id) override;
    void Hide(WindowId id) override;
    bool IsShown(WindowId id) const override;
    void SetSize(WindowId id, int width, int height) override;
    void SetPosition(WindowId id, int x, int y) override;
    gfx::Rect GetBounds(WindowId id) const override;
    gfx::Rect GetWorkArea() const override;
    void Raise(WindowId id) override;
    void Minimize(WindowId id) override;
    WindowId Frontmost() const override;
    void Present(WindowId id, const gfx::Bitmap& picture) override;
    size_t PollEvents(std::vector<Event>& out) override;
    bool WaitEvent(int timeoutMs) override;
    void Wake() override;
    bool IsHeadless() const override { return m_headless; }
    bool ProducesInput() const override { return true; }

private:
    struct WindowDeleter {
        void operator()(SDL_Window* w) const { Sdl().SDL_DestroyWindow(w); }
    };
    struct NativeWindow {
        std::unique_ptr<SDL_Window, WindowDeleter> window;
        gfx::Bitmap lastPicture;  // shown again when the system asks for a repaint
    };

    NativeWindow* Find(WindowId id);
    const NativeWindow* Find(WindowId id) const;
    WindowId IdOf(uint32_t sdlWindowId) const;
    void Blit(NativeWindow& window);
    bool Translate(const SDL_Event& e, Event& out);
    bool TranslateWindowEvent(const SDL_WindowEvent& e, Event& out);

    bool m_ready = false;
    bool m_headless = false;
    std::map<WindowId, NativeWindow> m_windows;
};

}  // namespace display
