#pragma once
// The display backend without a screen: windows are records of their place and state
// on a 1024 x 768 screen of its own, pictures go nowhere (the frame recorder, if any,
// keeps them), and the only event is the wake-up. It needs no video system at all. Showing or
// raising a window puts it in front of the others.
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/display/Backend.h"
#include "platform/thread/Mutex.h"

namespace display {

class HeadlessBackend : public Backend {
public:
    static constexpr gfx::Rect kScreen{0, 0, 1024, 768};

    bool Open(WindowId id, int width, int height, const std::string& titleUtf8, const gfx::Icon* icon) override;
    void Close(WindowId id) override { m_windows.erase(id); }
    bool IsOpen(WindowId id) const override { return m_windows.count(id) != 0; }
    void SetTitle(WindowId, const std::string&) override {}
    void SetIcon(WindowId, const gfx::Icon&) override {}
    void Show(WindowId id) override;
    void Hide(WindowId id) override;
    bool IsShown(WindowId id) const override;
    void SetSize(WindowId id, int width, int height) override;
    void SetPosition(WindowId id, int x, int y) override;
    gfx::Rect GetBounds(WindowId id) const override;
    gfx::Rect GetWorkArea() const override { return kScreen; }
    void Raise(WindowId id) override;
    void Minimize(WindowId) override {}
    WindowId Frontmost() const override;
    void Present(WindowId, const gfx::Bitmap&) override {}
    size_t PollEvents(std::vector<Event>& out) override;
    bool WaitEvent(int timeoutMs) override;
    void Wake() override;
    bool IsHeadless() const override { return true; }
    bool ProducesInput() const override { return false; }

private:
    struct Placement {
        gfx::Rect bounds{};
        bool shown = false;
        uint64_t stackedAt = 0;  // the greatest is in front
    };
    void PutInFront(WindowId id);

    std::map<WindowId, Placement> m_windows;  // UI thread only
    uint64_t m_lastStacked = 0;               // UI thread only
    thread::Mutex m_wakeMutex;
    std::condition_variable_any m_woken;
    bool m_wakePending QUILLARN_GUARDED_BY(m_wakeMutex) = false;
};

}  // namespace display
