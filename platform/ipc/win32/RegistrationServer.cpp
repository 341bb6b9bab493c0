#include "platform/ipc/win32/RegistrationServer.h"

#include "platform/ipc/RegistryError.h"
#include "platform/ipc/win32/AddressMessages.h"
#include "platform/ipc/win32/Utf16Text.h"

#include <cstdint>
#include <utility>

namespace ipc {

namespace {

// A thread message (it names no window) that ends the loop while the object is going.
constexpr UINT kStopMessage = WM_APP + 1;

thread_local RegistrationServer* t_serving = nullptr;

// Applies the newest title on the window's thread. Registered by name, so no sender's own
// numbers can mean it; one that sends it anyway only makes the window apply its title again.
UINT ApplyTitleMessage() {
    static const UINT message = RegisterWindowMessageW(L"QuillarnApplyTitle");
    return message;
}

std::string LastErrorText(const std::string& what) { return what + " (error " + std::to_string(GetLastError()) + ")"; }

}  // namespace

// Marks the window's own calls into the system, whose messages (creation, text, destruction)
// belong to the window and not to the handler.
class RegistrationServer::OwnCall {
public:
    explicit OwnCall(RegistrationServer& server) : m_server(server) { m_server.m_inOwnCall = true; }
    ~OwnCall() { m_server.m_inOwnCall = false; }
    OwnCall(const OwnCall&) = delete;
    OwnCall& operator=(const OwnCall&) = delete;

private:
    RegistrationServer& m_server;
};

RegistrationServer::RegistrationServer(std::string className, std::string titleUtf8,
                                       WindowRegistration::Handler handler)
    : m_handler(std::move(handler)) {
    std::optional<std::wstring> wideClass = detail::WideFromUtf8(className, true);
    if (!wideClass || wideClass->empty() || wideClass->size() > 255)
        throw RegistryError("window class \"" + className + "\": not a name a window class can have");
    std::wstring wideTitle = detail::WideFromUtf8(titleUtf8, false).value_or(std::wstring());
    m_thread = std::thread(
        [this, wideClass = std::move(*wideClass), wideTitle = std::move(wideTitle)] { Run(wideClass, wideTitle); });
    std::string failure;
    {
        thread::MutexLock lock(m_mutex);
        while (!m_started) m_startedChanged.wait(m_mutex);
        failure = m_startFailure;
    }
    if (!failure.empty()) {
        m_thread.join();
        throw RegistryError("window class \"" + className + "\": " + failure);
    }
}

RegistrationServer::~RegistrationServer() {
    m_stopping = true;
    // A full queue refuses the post for a moment; any other refusal means the thread is gone.
    while (!PostThreadMessageW(m_threadId, kStopMessage, 0, 0) && GetLastError() == ERROR_NOT_ENOUGH_QUOTA) Sleep(1);
    m_thread.join();
}

void RegistrationServer::SetTitle(std::string titleUtf8) {
    std::wstring title = detail::WideFromUtf8(titleUtf8, false).value_or(std::wstring());
    {
        thread::MutexLock lock(m_mutex);
        m_pendingTitle = std::move(title);
    }
    // Not sent: the caller may be the very thread the handler is waiting for.
    if (GetCurrentThreadId() == m_threadId)
        ApplyTitle();
    else
        PostMessageW(m_window, ApplyTitleMessage(), 0, 0);
}

void RegistrationServer::SetVisible(bool visible) {
    if (visible)
        SetPropW(m_window, kVisibleProperty, reinterpret_cast<HANDLE>(1));
    else
        RemovePropW(m_window, kVisibleProperty);
}

std::string RegistrationServer::Endpoint() const {
    return std::to_string(reinterpret_cast<std::uintptr_t>(m_window.load()));
}

LRESULT CALLBACK RegistrationServer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RegistrationServer* server = t_serving;
    if (!server || server->m_inOwnCall || window != server->m_window)
        return DefWindowProcW(window, message, wParam, lParam);
    return server->Deliver(window, message, wParam, lParam);
}

LRESULT RegistrationServer::Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ApplyTitleMessage()) {
        ApplyTitle();
        return 0;
    }
    // Saying no to the end of the session is not the handler's business.
    if (message == WM_QUERYENDSESSION || detail::CarriesAddresses(message))
        return DefWindowProcW(window, message, wParam, lParam);
    try {
        return static_cast<LRESULT>(m_handler(Message{message, static_cast<uint64_t>(wParam), lParam}));
    } catch (...) {
        return 0;  // a window message has no way to say "no answer"
    }
}

void RegistrationServer::Run(std::wstring className, std::wstring title) {
    t_serving = this;
    if (MakeWindow(className, title)) {
        RunMessageLoop();
        OwnCall own(*this);
        DestroyWindow(m_window);
    }
    t_serving = nullptr;
}

bool RegistrationServer::MakeWindow(const std::wstring& className, const std::wstring& title) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className.c_str();
    // Several registrations of one class share it; it stays registered until the process ends,
    // so no registration can unregister it under another one that is being made.
    if (!RegisterClassExW(&windowClass)) {
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(existing);
        if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS || !GetClassInfoExW(instance, className.c_str(), &existing) ||
            existing.lpfnWndProc != WindowProc) {
            ReportStart(LastErrorText("cannot register the class, or it is another's"));
            return false;
        }
    }
    HWND window = nullptr;
    {
        OwnCall own(*this);
        window = CreateWindowExW(0, className.c_str(), title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                                 nullptr);
    }
    if (!window) {
        ReportStart(LastErrorText("cannot create the window"));
        return false;
    }
    m_window = window;
    m_threadId = GetCurrentThreadId();
    ReportStart(std::string());
    return true;
}

void RegistrationServer::ReportStart(std::string failure) {
    thread::MutexLock lock(m_mutex);
    m_startFailure = std::move(failure);
    m_started = true;
    m_startedChanged.notify_all();
}

void RegistrationServer::RunMessageLoop() {
    MSG message;
    for (;;) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got < 0) break;
        if (got == 0) continue;  // a WM_QUIT from anyone else does not end the registration
        if (message.hwnd == nullptr && message.message == kStopMessage) {
            if (m_stopping) break;
            continue;
        }
        DispatchMessageW(&message);
    }
}

void RegistrationServer::ApplyTitle() {
    std::optional<std::wstring> title;
    {
        thread::MutexLock lock(m_mutex);
        title.swap(m_pendingTitle);
    }
    if (!title) return;
    OwnCall own(*this);
    SetWindowTextW(m_window, title->c_str());
}

}  // namespace ipc
