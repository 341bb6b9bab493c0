#include "platform/display/headless/HeadlessBackend.h"

namespace display {

bool HeadlessBackend::Open(WindowId id, int width, int height, const std::string&, const gfx::Icon*) {
    if (IsOpen(id)) return false;
    // Centres the window: 800 x 600 on the 1024 x 768 screen lands at x = 112, y = 84.
    const int x = kScreen.left + (kScreen.Width() - width) / 2;
    const int y = kScreen.top + (kScreen.Height() - height) / 2;
    m_windows[id].bounds = {x, y, x + width, y + height};
    return true;
}

void HeadlessBackend::Show(WindowId id) {
    if (auto it = m_windows.find(id); it != m_windows.end()) it->second.shown = true;
    PutInFront(id);
}

void HeadlessBackend::Raise(WindowId id) { PutInFront(id); }

void HeadlessBackend::PutInFront(WindowId id) {
    if (auto it = m_windows.find(id); it != m_windows.end()) it->second.stackedAt = ++m_lastStacked;
}

WindowId HeadlessBackend::Frontmost() const {
    WindowId front = 0;
    uint64_t frontStackedAt = 0;
    for (const auto& [id, placement] : m_windows) {
        if (placement.shown && placement.stackedAt >= frontStackedAt) {
            front = id;
            frontStackedAt = placement.stackedAt;
        }
    }
    return front;
}

void HeadlessBackend::Hide(WindowId id) {
    if (auto it = m_windows.find(id); it != m_windows.end()) it->second.shown = false;
}

bool HeadlessBackend::IsShown(WindowId id) const {
    auto it = m_windows.find(id);
    return it != m_windows.end() && it->second.shown;
}

void HeadlessBackend::SetSize(WindowId id, int width, int height) {
    auto it = m_windows.find(id);
    if (it == m_windows.end()) return;
    gfx::Rect& r = it->second.bounds;
    r.right = r.left + width;
    r.bottom = r.top + height;
}

void HeadlessBackend::SetPosition(WindowId id, int x, int y) {
    auto it = m_windows.find(id);
    if (it == m_windows.end()) return;
    gfx::Rect& r = it->second.bounds;
    r = {x, y, x + r.Width(), y + r.Height()};
}

gfx::Rect HeadlessBackend::GetBounds(WindowId id) const {
    auto it = m_windows.find(id);
    return it == m_windows.end() ? gfx::Rect{} : it->second.bounds;
}

size_t HeadlessBackend::PollEvents(std::vector<Event>& out) {
    thread::MutexLock lock(m_wakeMutex);
    if (!m_wakePending) return 0;
    m_wakePending = false;
    out.push_back(Event{});  // a wake event
    return 1;
}

bool HeadlessBackend::WaitEvent(int timeoutMs) {
    thread::MutexLock lock(m_wakeMutex);
    // Fixed once before the loop, so a spurious wake-up does not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_wakePending) {
        if (timeoutMs < 0) {
            m_woken.wait(m_wakeMutex);
        } else if (m_woken.wait_until(m_wakeMutex, deadline) == std::cv_status::timeout) {
            // The mutex is held again here, and Wake() may have set the flag just as the time ran
            // out.
            return m_wakePending;
        }
    }
    return true;
}

void HeadlessBackend::Wake() {
    {
        thread::MutexLock lock(m_wakeMutex);
        m_wakePending = true;  // one wake-up in the queue is enough however many threads ask
    }
    m_woken.notify_all();
}

}  // namespace display
