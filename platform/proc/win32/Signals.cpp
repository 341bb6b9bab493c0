#include "platform/proc/Signals.h"

#include "platform/proc/win32/ChildTable.h"
#include "platform/proc/win32/OwnedHandle.h"
#include "platform/proc/win32/TerminationState.h"
#include "platform/proc/win32/TerminationWindow.h"
#include "platform/win32/WindowsApi.h"

#include <memory>

namespace proc {

namespace {

// The hidden window of the one TerminationRequests object.
std::unique_ptr<detail::TerminationWindow> g_window;

BOOL WINAPI OnConsoleControl(DWORD event) {
    bool keyboard = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    detail::TerminationState::Instance().Request(keyboard ? TerminationCause::interrupted
                                                          : TerminationCause::requested);
    return TRUE;
}

struct WindowSearch {
    DWORD pid;
    int posted;
};

BOOL CALLBACK AskToClose(HWND window, LPARAM search) {
    auto* wanted = reinterpret_cast<WindowSearch*>(search);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == wanted->pid && PostMessageW(window, WM_CLOSE, 0, 0)) ++wanted->posted;
    return TRUE;
}

detail::OwnedHandle OpenForKill(int pid) {
    detail::OwnedHandle child = detail::ChildTable::Instance().Duplicate(pid);
    if (child.Valid()) return child;  // our own child: its handle is sure to name that very process
    return detail::OwnedHandle(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid)));
}

}  // namespace

TerminationRequests::TerminationRequests() {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    g_window = std::make_unique<detail::TerminationWindow>();
    detail::TerminationState::Instance().SetHeld(true);
}

TerminationRequests::~TerminationRequests() {
    detail::TerminationState::Instance().SetHeld(false);
    g_window.reset();
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

TerminationCause TerminationRequests::Wait() { return detail::TerminationState::Instance().Wait(); }

void TerminationRequests::RequestOwnTermination() {
    // Without anyone holding requests, the request ends the process, as it would from outside
    // (with the code a POSIX process ended by SIGTERM reports).
    if (!detail::TerminationState::Instance().Held()) ExitProcess(128 + 15);
    detail::TerminationState::Instance().Request(TerminationCause::requested);
}

void IgnoreBrokenPipes() {}

bool Terminate(int pid) {
    if (pid <= 0) return false;
    // What the system's own task tools do: every top-level window of the process is asked to
    // close. Our programs that wait for termination have the hidden window for exactly this; a
    // console program without any window cannot be reached from outside its console.
    WindowSearch search{static_cast<DWORD>(pid), 0};
    EnumWindows(AskToClose, reinterpret_cast<LPARAM>(&search));
    return search.posted > 0;
}

bool Kill(int pid) {
    if (pid <= 0) return false;
    detail::OwnedHandle process = OpenForKill(pid);
    return process.Valid() && TerminateProcess(process.Get(), kKilledExitCode);
}

}  // namespace proc
