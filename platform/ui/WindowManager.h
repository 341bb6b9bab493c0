#pragma once
// Internal to the window system: the process-wide registry of windows and UI-thread
// queues, message dispatch, and the carrying of calls over to a window's thread.
#include <functional>
#include <memory>
#include <thread>

#include "platform/ui/WindowData.h"

namespace ui {

class WindowManager {
public:
    // The calling thread's queue (made on first use).
    static std::shared_ptr<ThreadQueue> CurrentQueue();
    static bool IsCurrentThread(const WindowData& data) { return data.queue->owner == std::this_thread::get_id(); }

    // Any thread.
    static std::shared_ptr<WindowData> Find(Hwnd hwnd);
    // The window's record when the caller is its thread and it is not being torn down past WM_NCDESTROY.
    static WindowData* Local(Hwnd hwnd);

    static Hwnd Register(std::shared_ptr<WindowData> data);
    // The handle stops being valid; pending sends to it give 0, posted messages are dropped.
    static void Unregister(Hwnd hwnd);

    // Runs `work` on the window's thread and gives its result; 0 when the window is
    // gone or goes before its turn. Blocks a caller from another thread until done.
    static LResult CallOnWindowThread(Hwnd hwnd, const std::function<LResult()>& work);

    // Runs f(data) on the window's thread; `fallback` when the window is gone.
    template <typename R, typename F>
    static R OnWindowThread(Hwnd hwnd, R fallback, F f) {
        auto data = Find(hwnd);
        if (!data) return fallback;
        if (IsCurrentThread(*data)) return f(*data);
        R out = fallback;
        CallOnWindowThread(hwnd, [&]() -> LResult {
            if (WindowData* local = Local(hwnd)) out = f(*local);
            return 0;
        });
        return out;
    }

    // Owner thread: hands the message to the bound object or the class procedure.
    static LResult Dispatch(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam);
    static LResult ClassProc(WindowData& data, uint32_t msg, WParam wParam, LParam lParam) {
        return data.behaviour->Handle(msg, wParam, lParam);
    }

    // Queue work on the owner thread.
    static bool Post(Hwnd hwnd, uint32_t msg, WParam wParam, LParam lParam);
    static bool RunOneSent(ThreadQueue& queue);
    static std::optional<PostedMessage> PopPosted(ThreadQueue& queue);
    static bool HasQueued(ThreadQueue& queue);
    static void WakeQueue(ThreadQueue& queue);

    // Binding of objects (Window privates).
    static void Bind(WindowData& data, Window* object);
    static void Unbind(WindowData& data);
    static Window* BoundObject(Hwnd hwnd);

    // All windows of the calling thread (for teardown and painting walks).
    // The oldest top-level window of the process with that class (letter case ignored).
    static Hwnd FindTopLevel(const std::string& className);
    static std::vector<Hwnd> WindowsOfThread(const ThreadQueue& queue);
};

}  // namespace ui
