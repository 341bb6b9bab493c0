#include "platform/proc/win32/TerminationWindow.h"

#include "platform/proc/win32/TerminationState.h"

namespace proc::detail {

namespace {

constexpr wchar_t kClassName[] = L"QuillarnTerminationRequests";
constexpr UINT kStopMessage = WM_APP + 1;  // a thread message: it names no window

LRESULT CALLBACK TerminationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        TerminationState::Instance().Request(TerminationCause::requested);
        return 0;  // the window stays: it belongs to the object, not to whoever asked
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterTerminationClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = TerminationWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

TerminationWindow::TerminationWindow() {
    m_thread = std::thread([this] { Run(); });
    // Without a window (when none can be made) the console's requests still arrive.
    thread::MutexLock lock(m_mutex);
    while (!m_started) m_startedChanged.wait(m_mutex);
}

TerminationWindow::~TerminationWindow() {
    m_stopping = true;
    // The queue exists once the thread has made its window; a failed post means the thread is gone.
    while (m_threadId.load() != 0 && !PostThreadMessageW(m_threadId, kStopMessage, 0, 0) &&
           GetLastError() == ERROR_NOT_ENOUGH_QUOTA)
        Sleep(1);
    m_thread.join();
}

void TerminationWindow::ReportStarted() {
    thread::MutexLock lock(m_mutex);
    m_started = true;
    m_startedChanged.notify_all();
}

void TerminationWindow::Run() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND window = RegisterTerminationClass(instance)
                      ? CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr)
                      : nullptr;
    if (window) m_threadId = GetCurrentThreadId();
    ReportStarted();
    if (!window) return;
    MSG message;
    for (;;) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got < 0) break;
        if (got == 0) {  // WM_QUIT, posted to the window or the thread
            TerminationState::Instance().Request(TerminationCause::requested);
            continue;
        }
        if (message.hwnd == nullptr && message.message == kStopMessage && m_stopping) break;
        DispatchMessageW(&message);
    }
    DestroyWindow(window);
}

}  // namespace proc::detail
