#include "platform/display/sdl/SdlBackend.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace display {

namespace {

// Shared with Wake(), which may run on any thread: only atomics, never destroyed.
std::atomic<bool> g_videoReady{false};
// Chosen by the constructor at run time, which is why Translate compares it before its switch
// instead of having a case for it.
std::atomic<uint32_t> g_wakeEventType{0};
// Set by Wake() and cleared when Translate takes the event out of the queue or when the push
// fails.
std::atomic<bool> g_wakePending{false};

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { Sdl().SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A 32-bit ARGB surface of the icon's largest image, as the window manager wants it.
SurfacePtr IconSurface(const gfx::Icon& icon) {
    const gfx::IconImage* image = icon.BestImage(48);
    if (!image || image->color.IsEmpty()) return nullptr;
    SurfacePtr surface(
        Sdl().SDL_CreateRGBSurfaceWithFormat(0, image->Width(), image->Height(), 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) return nullptr;
    for (int y = 0; y < image->Height(); ++y) {
        // Rows are found by the surface's pitch in bytes, which may be more than width * 4.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(y) * surface->pitch);
        for (int x = 0; x < image->Width(); ++x) {
            const gfx::Color c = image->color.GetPixel(x, y);
            // Packs alpha, red, green and blue from the top byte down: alpha 255, red 16, green
            // 32, blue 48 gives 0xFF102030.
            row[x] = (uint32_t(image->AlphaAt(x, y)) << 24) | (uint32_t(gfx::RedOf(c)) << 16) |
                     (uint32_t(gfx::GreenOf(c)) << 8) | gfx::BlueOf(c);
        }
    }
    return surface;
}

// Gives the key code for an SDL key, or 0 for a key without one, which makes Translate drop the
// event. Letters become capitals whatever the shift state: SDLK_c gives 'A' + 2 = 'C'.
int VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    switch (key) {
    case SDLK_ESCAPE:
        return keyEscape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return keyReturn;
    case SDLK_TAB:
        return keyTab;
    case SDLK_SPACE:
        return keySpace;
    case SDLK_BACKSPACE:
        return keyBack;
    case SDLK_LEFT:
        return keyLeft;
    case SDLK_RIGHT:
        return keyRight;
    case SDLK_UP:
        return keyUp;
    case SDLK_DOWN:
        return keyDown;
    default:
        return 0;
    }
}

// Other buttons, such as the side buttons, give buttonNone, and Translate then drops the press or
// release.
int Button(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return buttonLeft;
    case SDL_BUTTON_MIDDLE:
        return buttonMiddle;
    case SDL_BUTTON_RIGHT:
        return buttonRight;
    default:
        return buttonNone;
    }
}

}  // namespace

}  // namespace display

// SDL's X11 driver opens a D-Bus connection (for input methods) whose library-internal
// buffers are only freed by dbus_shutdown(), which SDL never calls. Tell LeakSanitizer,
// when present, that those blocks are not ours. libdbus has no frame pointers, so some
// of its blocks are seen with a garbage caller inside the sanitizer runtime; no block of
// our own is ever allocated from there.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libubsan.so\n"; }

namespace display {

std::unique_ptr<Backend> CreateScreenBackend() {
    if (!SdlApi::Get()) return nullptr;  // no SDL2 on this system: the caller runs headless
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->IsReady()) return nullptr;  // no usable screen: the caller runs headless
    return backend;
}

void SdlBackend::Wake() {
    // Without a running video system there is no queue to push to, and Sdl() must not be used when
    // the table was never loaded.
    if (!g_videoReady.load()) return;
    // One wake-up in the queue is enough however many threads ask.
    if (g_wakePending.exchange(true)) return;
    SDL_Event e{};
    e.type = g_wakeEventType.load();
    // A refused push leaves no event in the queue, so the flag has to go back, or every later
    // Wake() would return early.
    if (Sdl().SDL_PushEvent(&e) != 1) g_wakePending.store(false);
}

// The hints come before SDL_InitSubSystem so that they are in force when video starts. The wake
// type and the cleared pending flag are stored before g_videoReady, because Wake() on another
// thread goes ahead as soon as it reads true.
SdlBackend::SdlBackend() {
    // The program handles its own signals and never wants SDL to turn them into quit events.
    Sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that gives a window the focus also arrives as a mouse press.
    Sdl().SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Keeps SDL from asking the X11 window manager to turn compositing off for these windows.
    Sdl().SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A small updater window has no reason to keep the screen saver away.
    Sdl().SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    m_ready = Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!m_ready) return;
    // SDL_VIDEODRIVER=dummy in the environment still gives an off-screen run.
    m_headless = std::strcmp(Sdl().SDL_GetCurrentVideoDriver(), "dummy") == 0;
    const uint32_t wakeType = Sdl().SDL_RegisterEvents(1);
    // SDL_RegisterEvents returns uint32_t(-1) when no event numbers are left; SDL_USEREVENT serves
    // then.
    g_wakeEventType.store(wakeType == uint32_t(-1) ? uint32_t(SDL_USEREVENT) : wakeType);
    g_wakePending.store(false);
    g_videoReady.store(true);
}

SdlBackend::~SdlBackend() {
    g_videoReady.store(false);
    // Cleared by hand because members are destroyed only after this body, and SDL_DestroyWindow
    // has to run while the video system is still up.
    m_windows.clear();
    if (m_ready) Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    Sdl().SDL_Quit();
}

SdlBackend::NativeWindow* SdlBackend::Find(WindowId id) {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : &it->second;
}

const SdlBackend::NativeWindow* SdlBackend::Find(WindowId id) const {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : &it->second;
}

// Asks SDL for the id of each window in turn. An id that matches none, as with an event still
// queued for a closed window, gives 0, and Translate drops mouse and window events that get 0.
WindowId SdlBackend::IdOf(uint32_t sdlWindowId) const {
    for (const auto& [id, window] : m_windows)
        if (Sdl().SDL_GetWindowID(window.window.get()) == sdlWindowId) return id;
    return 0;
}

bool SdlBackend::Open(WindowId id, int width, int height, const std::string& titleUtf8, const gfx::Icon* icon) {
    if (!m_ready || IsOpen(id)) return false;
    // Created hidden, so the icon and a first picture can be set before Show() makes it visible.
    SDL_Window* window = Sdl().SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                                width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    NativeWindow& native = m_windows[id];
    native.window.reset(window);
    // SetIcon finds the window through the map, so the entry must hold its SDL window by now.
    if (icon) SetIcon(id, *icon);
    return true;
}

void SdlBackend::Close(WindowId id) { m_windows.erase(id); }

void SdlBackend::SetTitle(WindowId id, const std::string& titleUtf8) {
    if (NativeWindow* w = Find(id)) Sdl().SDL_SetWindowTitle(w->window.get(), titleUtf8.c_str());
}

void SdlBackend::SetIcon(WindowId id, const gfx::Icon& icon) {
    NativeWindow* w = Find(id);
    if (!w) return;
    SurfacePtr surface = IconSurface(icon);
    if (surface) Sdl().SDL_SetWindowIcon(w->window.get(), surface.get());  // SDL keeps its own copy
}

void SdlBackend::Show(WindowId id) {
    if (NativeWindow* w = Find(id)) {
        Sdl().SDL_ShowWindow(w->window.get());
        // A picture may have been presented while the window was hidden; before the first Present,
        // Blit does nothing.
        Blit(*w);
    }
}

void SdlBackend::Hide(WindowId id) {
    if (NativeWindow* w = Find(id)) Sdl().SDL_HideWindow(w->window.get());
}

bool SdlBackend::IsShown(WindowId id) const {
    const NativeWindow* w = Find(id);
    return w && (Sdl().SDL_GetWindowFlags(w->window.get()) & SDL_WINDOW_SHOWN) != 0;
}

void SdlBackend::SetSize(WindowId id, int width, int height) {
    if (NativeWindow* w = Find(id)) Sdl().SDL_SetWindowSize(w->window.get(), width, height);
}

void SdlBackend::SetPosition(WindowId id, int x, int y) {
    if (NativeWindow* w = Find(id)) Sdl().SDL_SetWindowPosition(w->window.get(), x, y);
}

gfx::Rect SdlBackend::GetBounds(WindowId id) const {
    const NativeWindow* w = Find(id);
    if (!w) return {};
    int x = 0, y = 0, width = 0, height = 0;
    Sdl().SDL_GetWindowPosition(w->window.get(), &x, &y);
    Sdl().SDL_GetWindowSize(w->window.get(), &width, &height);
    return {x, y, x + width, y + height};
}

gfx::Rect SdlBackend::GetWorkArea() const {
    // These values stand when the video system is not ready; otherwise the first display's usable
    // area is asked for, then its full bounds.
    SDL_Rect r{0, 0, 1024, 768};
    if (m_ready && Sdl().SDL_GetDisplayUsableBounds(0, &r) != 0) Sdl().SDL_GetDisplayBounds(0, &r);
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

void SdlBackend::Raise(WindowId id) {
    NativeWindow* w = Find(id);
    if (!w) return;
    // Raising alone leaves a minimised window on the taskbar.
    if (Sdl().SDL_GetWindowFlags(w->window.get()) & SDL_WINDOW_MINIMIZED) Sdl().SDL_RestoreWindow(w->window.get());
    Sdl().SDL_RaiseWindow(w->window.get());
}

WindowId SdlBackend::Frontmost() const {
    for (const auto& [id, w] : m_windows) {
        const uint32_t flags = Sdl().SDL_GetWindowFlags(w.window.get());
        if ((flags & SDL_WINDOW_SHOWN) && (flags & SDL_WINDOW_INPUT_FOCUS)) return id;
    }
    return 0;
}

void SdlBackend::Minimize(WindowId id) {
    if (NativeWindow* w = Find(id)) Sdl().SDL_MinimizeWindow(w->window.get());
}

void SdlBackend::Present(WindowId id, const gfx::Bitmap& picture) {
    NativeWindow* w = Find(id);
    if (!w) return;
    w->lastPicture = picture;
    Blit(*w);
}

void SdlBackend::Blit(NativeWindow& w) {
    if (w.lastPicture.IsEmpty()) return;
    // Fetched anew for each draw, because SDL invalidates the window surface when the window is
    // resized.
    SDL_Surface* target = Sdl().SDL_GetWindowSurface(w.window.get());
    if (!target) return;
    gfx::Bitmap& p = w.lastPicture;
    // Wraps the bitmap's own pixels without copying them, so this surface must not outlive
    // w.lastPicture. Each pixel is three bytes, blue first, with rows p.Stride() bytes apart.
    SurfacePtr source(Sdl().SDL_CreateRGBSurfaceWithFormatFrom(p.Data(), p.Width(), p.Height(), 24, p.Stride(),
                                                               SDL_PIXELFORMAT_BGR24));
    if (!source) return;
    // Drawn unscaled from the top left corner; SDL clips a picture larger than the window.
    SDL_Rect where{0, 0, p.Width(), p.Height()};
    Sdl().SDL_UpperBlit(source.get(), nullptr, target, &where);
    Sdl().SDL_UpdateWindowSurface(w.window.get());
}

// Needs out.window set beforehand, since the repaint case looks the window up by it.
bool SdlBackend::TranslateWindowEvent(const SDL_WindowEvent& e, Event& out) {
    switch (e.event) {
    case SDL_WINDOWEVENT_LEAVE:
        out.kind = EventKind::mouseLeave;
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        out.kind = EventKind::closeRequest;
        return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.kind = EventKind::focusGained;
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.kind = EventKind::focusLost;
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        out.kind = EventKind::minimized;
        return true;
    case SDL_WINDOWEVENT_RESTORED:
        out.kind = EventKind::restored;
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (NativeWindow* w = Find(out.window)) Blit(*w);  // the system lost our pixels
        out.kind = EventKind::exposed;
        return true;
    default:
        return false;
    }
}

// Returns true when the event is to be passed on; after false, out may be partly filled and must
// be ignored.
bool SdlBackend::Translate(const SDL_Event& e, Event& out) {
    if (e.type == g_wakeEventType.load()) {
        // Cleared as the event leaves the queue, so a Wake() from here on pushes a new one.
        g_wakePending.store(false);
        out.kind = EventKind::wake;
        return true;
    }
    switch (e.type) {
    case SDL_MOUSEMOTION:
        out = {EventKind::mouseMove,
               IdOf(e.motion.windowID),
               e.motion.x,
               e.motion.y,
               (e.motion.state & SDL_BUTTON_LMASK) ? int(buttonLeft) : int(buttonNone),
               0};
        return out.window != 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out = {e.type == SDL_MOUSEBUTTONDOWN ? EventKind::mouseDown : EventKind::mouseUp,
               IdOf(e.button.windowID),
               e.button.x,
               e.button.y,
               Button(e.button.button),
               0};
        return out.window != 0 && out.button != buttonNone;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out = {e.type == SDL_KEYDOWN ? EventKind::keyDown : EventKind::keyUp,
               IdOf(e.key.windowID),
               0,
               0,
               buttonNone,
               VirtualKey(e.key.keysym.sym)};
        return out.key != 0;
    case SDL_WINDOWEVENT:
        out.window = IdOf(e.window.windowID);
        return out.window != 0 && TranslateWindowEvent(e.window, out);
    default:
        return false;
    }
}

// Appends to out without blocking. The count can be 0 even after WaitEvent returned true, because
// the waiting event may be one that Translate drops.
size_t SdlBackend::PollEvents(std::vector<Event>& out) {
    if (!m_ready) return 0;
    size_t added = 0;
    SDL_Event e;
    while (Sdl().SDL_PollEvent(&e)) {
        Event event;
        if (!Translate(e, event)) continue;
        out.push_back(event);
        ++added;
    }
    return added;
}

bool SdlBackend::WaitEvent(int timeoutMs) {
    if (!m_ready) {
        if (timeoutMs > 0) Sdl().SDL_Delay(uint32_t(timeoutMs));
        return false;
    }
    // A null event pointer leaves the event in SDL's queue, where PollEvents finds it.
    if (timeoutMs < 0) return Sdl().SDL_WaitEvent(nullptr) == 1;
    return Sdl().SDL_WaitEventTimeout(nullptr, timeoutMs) == 1;
}

}  // namespace display
