// Test helper, the Windows form of ProcProbe.cpp: proc_probe <report file> [args...]
// The arguments are taken as the C runtime parsed them from the command line (wide), so a test
// sees exactly what the quoting delivered, and written in code page 936 like all our text.
//   --exit=<n>           exits with code n
//   --await-termination  holds termination requests, writes the report, and exits with 0 when
//                        asked to end from outside (3 for an interrupt)
#include <direct.h>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>

#include "platform/proc/Signals.h"
#include "platform/win32/WindowsApi.h"

namespace {

std::string Narrow(const wchar_t* text) {
    int length = WideCharToMultiByte(936, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(936, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.pop_back();
    return narrow;
}

void Put(std::FILE* out, const std::string& item) {
    std::fprintf(out, "%zu:", item.size());
    std::fwrite(item.data(), 1, item.size(), out);
    std::fputc('\n', out);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::unique_ptr<proc::TerminationRequests> termination;
    for (int i = 2; i < argc; ++i)
        if (std::wcscmp(argv[i], L"--await-termination") == 0)
            termination = std::make_unique<proc::TerminationRequests>();
    wchar_t cwd[4096];
    if (!_wgetcwd(cwd, 4096)) return 3;
    std::FILE* out = _wfopen(argv[1], L"wb");
    if (!out) return 4;
    Put(out, Narrow(cwd));
    int exitCode = 7;
    for (int i = 2; i < argc; ++i) {
        Put(out, Narrow(argv[i]));
        if (std::wcsncmp(argv[i], L"--exit=", 7) == 0)
            exitCode = static_cast<int>(std::wcstol(argv[i] + 7, nullptr, 10));
    }
    std::fclose(out);
    if (termination) return termination->Wait() == proc::TerminationCause::requested ? 0 : 3;
    return exitCode;
}
