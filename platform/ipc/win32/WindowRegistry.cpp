#include "platform/ipc/WindowRegistry.h"

#include "platform/ipc/win32/AddressMessages.h"
#include "platform/ipc/win32/RegistrationServer.h"
#include "platform/ipc/win32/Utf16Text.h"
#include "platform/win32/WindowsApi.h"

#include <charconv>
#include <cstdint>

namespace ipc {

namespace {

// A plain SendMessage waits as long as the receiving thread makes it: a window whose thread hangs
// would hold the sender for ever (the updater would never start its run). So a send gives up at
// once when the system already counts the window as hung or its thread ends, and at the latest
// after this long, far beyond what any handler of ours takes. A gone window gives no answer, as on
// Linux, where the closed socket says so.
constexpr UINT kSendTimeoutMs = 60000;
constexpr uint32_t kHighestMessage = 0xFFFF;
constexpr int kLongestClassName = 256;
constexpr int kLongestTitle = 1 << 20;

std::optional<HWND> HandleOf(const std::string& endpoint) {
    std::uintptr_t value = 0;
    auto [end, error] = std::from_chars(endpoint.data(), endpoint.data() + endpoint.size(), value);
    if (error != std::errc() || end != endpoint.data() + endpoint.size() || value == 0) return std::nullopt;
    return reinterpret_cast<HWND>(value);
}

// Read without a message: GetWindowText would send WM_GETTEXT to the windows of this process,
// whose handlers answer for the program, not for the window system.
std::wstring TitleOf(HWND window) {
    for (int size = 256; size <= kLongestTitle; size *= 2) {
        std::wstring title(static_cast<std::size_t>(size), L'\0');
        int length = InternalGetWindowText(window, title.data(), size);
        if (length < size - 1) {
            title.resize(static_cast<std::size_t>(length > 0 ? length : 0));
            return title;
        }
    }
    return std::wstring();
}

std::optional<WindowInfo> Describe(HWND window) {
    wchar_t className[kLongestClassName];
    int classLength = GetClassNameW(window, className, kLongestClassName);
    DWORD pid = 0;
    if (classLength <= 0 || GetWindowThreadProcessId(window, &pid) == 0) return std::nullopt;  // gone meanwhile
    WindowInfo info;
    info.pid = static_cast<int>(pid);
    info.className = detail::Utf8FromWide(std::wstring_view(className, static_cast<std::size_t>(classLength)));
    info.titleUtf8 = detail::Utf8FromWide(TitleOf(window));
    info.visible = IsWindowVisible(window) || GetPropW(window, RegistrationServer::kVisibleProperty) != nullptr;
    info.endpoint = std::to_string(reinterpret_cast<std::uintptr_t>(window));
    return info;
}

// The window the description names, when the message can go to it at all.
std::optional<HWND> Addressable(const WindowInfo& window, const Message& message) {
    // Numbers above 0xFFFF are no messages the window system delivers.
    if (message.msg > kHighestMessage || detail::CarriesAddresses(message.msg)) return std::nullopt;
    std::optional<HWND> handle = HandleOf(window.endpoint);
    if (!handle || !IsWindow(*handle)) return std::nullopt;
    DWORD owner = 0;
    GetWindowThreadProcessId(*handle, &owner);
    // A handle that now names another process's window is not the window that was found.
    if (window.pid > 0 && owner != static_cast<DWORD>(window.pid)) return std::nullopt;
    return handle;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM windows) {
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

}  // namespace

std::string RegistryFolder() { return std::string(); }

std::optional<std::string> RegistryFolderProblem() { return std::nullopt; }

std::vector<WindowInfo> ListWindows() {
    std::vector<HWND> handles;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&handles));
    std::vector<WindowInfo> windows;
    for (HWND handle : handles)
        if (std::optional<WindowInfo> info = Describe(handle)) windows.push_back(std::move(*info));
    return windows;
}

std::optional<WindowInfo> FindTopWindow(std::string_view className) {
    std::optional<std::wstring> wide = detail::WideFromUtf8(className, true);
    if (!wide || wide->empty()) return std::nullopt;
    HWND window = FindWindowW(wide->c_str(), nullptr);
    return window ? Describe(window) : std::nullopt;
}

std::optional<int64_t> SendWindowMessage(const WindowInfo& window, const Message& message) {
    std::optional<HWND> handle = Addressable(window, message);
    if (!handle) return std::nullopt;
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(*handle, message.msg, static_cast<WPARAM>(message.wParam),
                             static_cast<LPARAM>(message.lParam), SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, kSendTimeoutMs,
                             &result))
        return std::nullopt;
    return static_cast<int64_t>(result);
}

bool PostWindowMessage(const WindowInfo& window, const Message& message) {
    std::optional<HWND> handle = Addressable(window, message);
    return handle &&
           PostMessageW(*handle, message.msg, static_cast<WPARAM>(message.wParam), static_cast<LPARAM>(message.lParam));
}

bool LetComeToFront(const WindowInfo& window) {
    return window.pid > 0 && AllowSetForegroundWindow(static_cast<DWORD>(window.pid));
}

}  // namespace ipc
