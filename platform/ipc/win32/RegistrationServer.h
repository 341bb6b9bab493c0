#pragma once

#include "platform/ipc/Message.h"
#include "platform/ipc/WindowRegistration.h"
#include "platform/thread/Mutex.h"
#include "platform/win32/WindowsApi.h"

#include <atomic>
#include <condition_variable>
#include <optional>
#include <string>
#include <thread>

namespace ipc {

// The serving side of one registered window: a hidden top-level window of the class, made, served
// and destroyed by a thread of its own that runs the window's message loop. Every message that
// reaches the window from outside goes to the handler, and the handler's answer is what the
// sender's SendMessage returns; the window's own bookkeeping (its creation, title and destruction)
// and messages whose parameters are addresses stay with the system.
class RegistrationServer {
public:
    // The window property in which the visibility we report is kept (the window is never shown).
    static constexpr const wchar_t* kVisibleProperty = L"QuillarnVisible";

    RegistrationServer(std::string className, std::string titleUtf8, WindowRegistration::Handler handler);
    ~RegistrationServer();
    RegistrationServer(const RegistrationServer&) = delete;
    RegistrationServer& operator=(const RegistrationServer&) = delete;

    void SetTitle(std::string titleUtf8);
    void SetVisible(bool visible);
    std::string Endpoint() const;

private:
    class OwnCall;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Run(std::wstring className, std::wstring title);
    bool MakeWindow(const std::wstring& className, const std::wstring& title);
    void ReportStart(std::string failure);
    void RunMessageLoop();
    void ApplyTitle();

    WindowRegistration::Handler m_handler;
    std::atomic<HWND> m_window{nullptr};
    std::atomic<DWORD> m_threadId{0};
    std::atomic<bool> m_stopping{false};
    bool m_inOwnCall = false;  // read and written on the window's thread only
    thread::Mutex m_mutex;
    std::optional<std::wstring> m_pendingTitle QUILLARN_GUARDED_BY(m_mutex);
    std::condition_variable_any m_startedChanged;
    bool m_started QUILLARN_GUARDED_BY(m_mutex) = false;
    std::string m_startFailure QUILLARN_GUARDED_BY(m_mutex);  // empty when the window was made
    std::thread m_thread;
};

}  // namespace ipc
