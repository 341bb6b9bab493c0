#include "platform/proc/Console.h"

#include "platform/proc/win32/OwnedHandle.h"
#include "platform/win32/WindowsApi.h"

namespace proc {
namespace {

bool LeadsSomewhere(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

void WriteAll(HANDLE handle, std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

}  // namespace

void WriteToStandardOutput(std::string_view text) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (LeadsSomewhere(output)) {
        WriteAll(output, text);
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const detail::OwnedHandle console(CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    if (console.Valid()) WriteAll(console.Get(), text);
}

}  // namespace proc
