// A program that speaks to windows with the window system's own calls only, as a lobby or an
// updater built on them does (Windows only):
//   ipc_native_peer send <class> <msg> <wParam> <lParam>
//       FindWindowW by class, SendMessageW, prints the result as a decimal number; exit 1 when
//       there is no window of the class.
//   ipc_native_peer window <class> <title>
//       a hidden top-level window of a class registered here: message 1126 answers
//       3 * wParam + lParam, WM_CLOSE destroys it and the program ends with 0.
#include "platform/win32/WindowsApi.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>

namespace {

LRESULT CALLBACK PeerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case 1126:
        return static_cast<LRESULT>(3 * wParam) + lParam;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

int Send(wchar_t** argv) {
    HWND window = FindWindowW(argv[2], nullptr);
    if (!window) return 1;
    UINT message = static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0));
    WPARAM wParam = static_cast<WPARAM>(std::wcstoull(argv[4], nullptr, 0));
    LPARAM lParam = static_cast<LPARAM>(std::wcstoll(argv[5], nullptr, 0));
    std::printf("%lld\n", static_cast<long long>(SendMessageW(window, message, wParam, lParam)));
    return 0;
}

int ShowWindowOfClass(wchar_t** argv) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PeerWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = argv[2];
    if (!RegisterClassW(&windowClass)) return 3;
    if (!CreateWindowExW(0, argv[2], argv[3], WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr)) return 4;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // lines end in "\n", as the tests' other programs write them
    if (argc == 6 && std::wcscmp(argv[1], L"send") == 0) return Send(argv);
    if (argc == 4 && std::wcscmp(argv[1], L"window") == 0) return ShowWindowOfClass(argv);
    std::fprintf(stderr, "usage: ipc_native_peer send <class> <msg> <wParam> <lParam> | window <class> <title>\n");
    return 2;
}
