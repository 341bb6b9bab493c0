#pragma once
// A hidden top-level window of this process, on its own thread: WM_CLOSE sent or posted to it (as
// Terminate, or the system's task tools, do to every top-level window of a process) and WM_QUIT
// posted to it become termination requests.
#include "platform/win32/WindowsApi.h"

#include "platform/thread/Mutex.h"

#include <atomic>
#include <condition_variable>
#include <thread>

namespace proc::detail {

class TerminationWindow {
public:
    TerminationWindow();  // the window exists when the constructor returns (unless it could not be made)
    ~TerminationWindow();
    TerminationWindow(const TerminationWindow&) = delete;
    TerminationWindow& operator=(const TerminationWindow&) = delete;

private:
    void Run();
    void ReportStarted();

    thread::Mutex m_mutex;
    std::condition_variable_any m_startedChanged;
    bool m_started QUILLARN_GUARDED_BY(m_mutex) = false;
    std::thread m_thread;
    std::atomic<DWORD> m_threadId{0};
    std::atomic<bool> m_stopping{false};
};

}  // namespace proc::detail
