/*
 * Keeps a file open in a second process by starting this test program again with a filter for one
 * test. The constructor passes path and flags through the environment and polls a status file, up
 * to 2000 times with 10 ms between tries. The child opens the file, answers 'o' or 'x' and sleeps
 * until Release terminates it.
 */
#include "tests/fs/HoldingChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/win32/WindowsApi.h"

namespace fstest {
namespace {

// The child is this test program again, running only the entry below; what to hold is passed in
// the environment, and it answers through a status file next to the held one.
constexpr const wchar_t* kPathVariable = L"QUILLARN_FS_HOLD_PATH";
constexpr const wchar_t* kFlagsVariable = L"QUILLARN_FS_HOLD_FLAGS";

std::wstring Widen(const std::string& cp936) {
    // The first call only measures and the second fills the string. The length is passed in, so no
    // closing NUL is counted.
    const int length = MultiByteToWideChar(936, 0, cp936.data(), static_cast<int>(cp936.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(936, 0, cp936.data(), static_cast<int>(cp936.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    const int length =
        WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(936, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::wstring Variable(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    // Zero means unset or empty, and 4096 or more is the size a longer value would need; both give
    // an empty string.
    return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

std::wstring OwnProgram() {
    wchar_t program[4096];
    const DWORD length = GetModuleFileNameW(nullptr, program, 4096);
    return std::wstring(program, length);
}

}  // namespace

struct HoldingChild::Process {
    // hProcess stays null until a child has started, which is what Release goes by.
    PROCESS_INFORMATION info{};
};

HoldingChild::HoldingChild(const std::string& path, unsigned flags) : m_process(std::make_unique<Process>()) {
    const std::string status = path + ".status";
    // An answer left by an earlier child for the same path would be taken for this one's.
    fs::RemoveFile(status);
    // The child gets a copy of the environment when it is created, so both variables must be set
    // before CreateProcessW and can be cleared right after it.
    SetEnvironmentVariableW(kPathVariable, Widen(path).c_str());
    SetEnvironmentVariableW(kFlagsVariable, std::to_wstring(flags).c_str());
    std::wstring commandLine = L"\"" + OwnProgram() + L"\" --gtest_filter=HoldingChildEntry.*";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &m_process->info);
    // With the path gone, HoldingChildEntry skips itself when this process reaches it in an
    // ordinary run.
    SetEnvironmentVariableW(kPathVariable, nullptr);
    SetEnvironmentVariableW(kFlagsVariable, nullptr);
    if (!started) return;
    // A guard against a child that never answers, not a measurement.
    for (int waited = 0; waited < 2000; ++waited) {
        fs::File answer;
        char byte = 0;
        // A file that is not there yet and one that yields no byte both mean another round.
        if (answer.Open(status, fs::File::modeRead | fs::File::shareDenyNone) && answer.Read(&byte, 1) == 1) {
            m_opened = byte == 'o';
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

HoldingChild::~HoldingChild() { Release(); }

void HoldingChild::Release() {
    if (!m_process->info.hProcess) return;
    // Termination closes the child's handles, which ends the hold; the wait makes sure the process
    // is over before the test goes on.
    TerminateProcess(m_process->info.hProcess, 0);
    WaitForSingleObject(m_process->info.hProcess, INFINITE);
    CloseHandle(m_process->info.hProcess);
    CloseHandle(m_process->info.hThread);
    m_process->info = PROCESS_INFORMATION{};
}

// The child's side: open, answer, and hold until ended.
TEST(HoldingChildEntry, HoldsTheFileItIsGiven) {
    const std::wstring path = Variable(kPathVariable);
    if (path.empty()) GTEST_SKIP() << "runs only as the second process of the cross-process share tests";
    const unsigned flags = static_cast<unsigned>(std::stoul(Variable(kFlagsVariable)));
    fs::File held;
    const char answer = held.Open(Narrow(path), flags) ? 'o' : 'x';
    {
        // The inner block closes the file before it is renamed.
        fs::File status(Narrow(path) + ".status.tmp", fs::File::modeCreate | fs::File::modeWrite);
        status.Write(&answer, 1);
    }
    // Appears whole, so the parent never reads an empty answer.
    fs::MovePath(Narrow(path) + ".status.tmp", Narrow(path) + ".status", fs::moveReplaceExisting);
    // Limits the hold to a minute if the parent goes away without ending the child, so a test must
    // be done with the file by then.
    Sleep(60000);
}

}  // namespace fstest
