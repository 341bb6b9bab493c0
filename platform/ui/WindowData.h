#pragma once
// Internal to the window system: the record behind every handle and the message
// queue of every UI thread. A window's record is touched only on its own thread;
// the registry map and the queues' cross-thread parts are guarded by mutexes.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Icon.h"
#include "platform/gfx/Types.h"
#include "platform/thread/Mutex.h"
#include "platform/ui/FrameClock.h"
#include "platform/ui/Types.h"
#include "platform/ui/WindowBehaviour.h"

namespace ui {

class Window;
class TopLevelPublication;

// A message sent from another thread: runs `work` on the window's thread.
struct SentItem {
    Hwnd hwnd = 0;
    std::function<LResult()> work;
    thread::Mutex mutex;
    std::condition_variable_any done;
    bool finished QUILLARN_GUARDED_BY(mutex) = false;
    LResult result QUILLARN_GUARDED_BY(mutex) = 0;

    void Finish(LResult value);
};

// A window's timer: WM_TIMER with `id` once `due` has passed, then again every `interval`;
// a frame timer instead ticks with every frame of the thread's frame clock.
struct TimerEntry {
    Hwnd hwnd = 0;
    uintptr_t id = 0;
    std::chrono::milliseconds interval{0};
    std::chrono::steady_clock::time_point due{};
    bool onFrame = false;
};

struct PostedMessage {
    Hwnd hwnd = 0;
    uint32_t msg = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

struct ThreadQueue {
    std::thread::id owner;

    // Filled by any thread.
    thread::Mutex mutex;
    std::condition_variable_any arrived;
    std::deque<PostedMessage> posted QUILLARN_GUARDED_BY(mutex);
    std::deque<std::shared_ptr<SentItem>> sent QUILLARN_GUARDED_BY(mutex);
    bool dead QUILLARN_GUARDED_BY(mutex) = false;  // the thread has ended

    // Owner thread only.
    bool usesDisplay = false;  // shows windows: the display is polled while waiting
    FrameClock frames;
    std::chrono::steady_clock::time_point lastDisplayPoll{};
    bool quit = false;
    int quitCode = 0;
    Hwnd mainWindow = 0;
    std::set<Hwnd> paintPending;
    std::set<Hwnd> topLevels;
    Hwnd capture = 0;
    std::vector<TimerEntry> timers;
};

// What every window has. What only windows of one class have lives in the window's
// behaviour object (its class procedure), made from the class name.
struct WindowData {
    Hwnd hwnd = 0;
    std::shared_ptr<ThreadQueue> queue;  // immutable after creation
    std::string className;
    std::unique_ptr<WindowBehaviour> behaviour;  // made at creation, never null afterwards
    std::string text;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int id = 0;
    Hwnd parent = 0;
    Hwnd owner = 0;
    std::vector<Hwnd> children;  // Z order, topmost first
    gfx::Rect windowRect{};      // parent's client coordinates (screen for top-level)
    gfx::Rect clientRect{};      // same coordinates as windowRect
    bool iconic = false;
    bool destroying = false;
    const gfx::Font* font = nullptr;
    std::map<std::string, uintptr_t> props;
    Window* object = nullptr;

    // Painting.
    gfx::Bitmap surface;              // window-rectangle size
    std::optional<gfx::Rect> update;  // client coordinates
    bool eraseNeeded = false;
    bool ncPaintNeeded = false;
    std::optional<gfx::Rect> painting;  // the area of the WM_PAINT being handled
    bool paintingErase = false;

    // Top-level.
    bool frameDirty = false;
    uint64_t framesPresented = 0;
    bool displayOpen = false;
    std::unique_ptr<TopLevelPublication> publication;
    gfx::Icon iconBig, iconSmall;
    LParam iconBigHandle = 0, iconSmallHandle = 0;
    Hwnd hover = 0;  // child under the mouse
    bool lButtonDown = false;

    // Mouse-leave tracking.
    bool leaveTracked = false;
    int leaveRequests = 0;

    gfx::Point ClientOffset() const { return {clientRect.left - windowRect.left, clientRect.top - windowRect.top}; }
    int ClientWidth() const { return clientRect.Width(); }
    int ClientHeight() const { return clientRect.Height(); }
    bool IsTopLevel() const { return parent == 0; }
};

}  // namespace ui
