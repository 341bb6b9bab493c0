#include "platform/proc/Process.h"

#include "platform/fs/NativeName.h"
#include "platform/proc/win32/ChildTable.h"
#include "platform/proc/win32/CommandLine.h"
#include "platform/proc/win32/OwnedHandle.h"
#include "platform/proc/win32/WideArguments.h"
#include "platform/win32/WindowsApi.h"

#include <optional>
#include <string_view>
#include <vector>

namespace proc {

namespace {

constexpr std::string_view kExeEnding = ".exe";

bool EndsWithExe(const std::string& name) {
    if (name.size() < kExeEnding.size()) return false;
    std::string_view ending = std::string_view(name).substr(name.size() - kExeEnding.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = ending[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kExeEnding[i]) return false;
    }
    return true;
}

// The standard handles the child shares with us, handed on as inheritable copies made for this
// start alone: the list keeps every other inheritable handle of this process (another child's
// pipe, say) out of the child, and a standard handle that is not inheritable itself still arrives.
class InheritedStandardHandles {
public:
    InheritedStandardHandles() {
        for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
            HANDLE handle = GetStdHandle(which);
            HANDLE copy = nullptr;
            if (handle && handle != INVALID_HANDLE_VALUE &&
                DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                                DUPLICATE_SAME_ACCESS))
                m_list.push_back(copy);
            m_copies.emplace_back(copy);
        }
    }
    ~InheritedStandardHandles() {
        if (m_attributes) DeleteProcThreadAttributeList(m_attributes);
    }
    InheritedStandardHandles(const InheritedStandardHandles&) = delete;
    InheritedStandardHandles& operator=(const InheritedStandardHandles&) = delete;

    // Fills the start-up record; false when there is nothing to hand on (or no way to).
    bool Prepare(STARTUPINFOEXW& startup) {
        if (m_list.empty() || !MakeAttributeList()) return false;
        startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = m_copies[0].Get();
        startup.StartupInfo.hStdOutput = m_copies[1].Get();
        startup.StartupInfo.hStdError = m_copies[2].Get();
        startup.lpAttributeList = m_attributes;
        return true;
    }

private:
    bool MakeAttributeList() {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
        m_attributes = list;
        return UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_list.data(),
                                         m_list.size() * sizeof(HANDLE), nullptr, nullptr) != FALSE;
    }

    std::vector<detail::OwnedHandle> m_copies;  // one per standard handle, invalid where there is none
    std::vector<HANDLE> m_list;
    std::vector<unsigned char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_attributes = nullptr;
};

// A program file starts with the "MZ" of its header. Windows itself refuses anything else; Wine
// would start a script or a Unix program in its place, so the check is made here first.
bool IsProgramFile(const wchar_t* path) {
    detail::OwnedHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    char header[2] = {};
    DWORD read = 0;
    return file.Valid() && ReadFile(file.Get(), header, sizeof header, &read, nullptr) && read == sizeof header &&
           header[0] == 'M' && header[1] == 'Z';
}

struct StartedChild {
    int pid;
    detail::OwnedHandle process;
};

std::optional<StartedChild> Start(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& workDir) {
    if (program.empty()) return std::nullopt;
    std::optional<fs::NativeString> nativeProgram = fs::ToNativeName(ExecutableFileName(program));
    std::optional<fs::NativeString> nativeWorkDir = fs::ToNativeName(workDir);
    std::optional<std::vector<std::wstring>> wideArgs = detail::WideArguments(args);
    if (!nativeProgram || !nativeWorkDir || !wideArgs || !IsProgramFile(nativeProgram->c_str())) return std::nullopt;
    std::wstring commandLine = detail::BuildCommandLine(*nativeProgram, *wideArgs);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    // Shown normally, as a program started from the desktop would be.
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_SHOW;
    InheritedStandardHandles standard;
    const bool inherit = standard.Prepare(startup);

    PROCESS_INFORMATION started{};
    // The program is named in full: no search along PATH, no guessing where the name ends.
    if (!CreateProcessW(nativeProgram->c_str(), commandLine.data(), nullptr, nullptr, inherit ? TRUE : FALSE,
                        inherit ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr,
                        workDir.empty() ? nullptr : nativeWorkDir->c_str(), &startup.StartupInfo, &started))
        return std::nullopt;
    CloseHandle(started.hThread);
    return StartedChild{static_cast<int>(started.dwProcessId), detail::OwnedHandle(started.hProcess)};
}

}  // namespace

std::string ExecutablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::string();
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        if (buffer.size() >= 32768) return std::string();  // longer than any path the system allows
        buffer.resize(buffer.size() * 2);
    }
    // A program folder whose name has no code page 936 form cannot be named inside: unknown.
    return fs::FromNativeName(buffer).value_or(std::string());
}

int CurrentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

std::string ExecutableFileName(const std::string& baseName) {
    return EndsWithExe(baseName) ? baseName : baseName + std::string(kExeEnding);
}

int SpawnWaitable(const std::string& program, const std::vector<std::string>& args, const std::string& workDir) {
    std::optional<StartedChild> child = Start(program, args, workDir);
    if (!child) return -1;
    detail::ChildTable::Instance().Add(child->pid, std::move(child->process));
    return child->pid;
}

int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& workDir) {
    std::optional<StartedChild> child = Start(program, args, workDir);
    return child ? child->pid : -1;  // its handle closes here: nothing of the child is kept
}

int WaitExitCode(int pid) {
    detail::OwnedHandle process = detail::ChildTable::Instance().Take(pid);
    if (!process.Valid()) return -1;
    DWORD code = 0;
    if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.Get(), &code))
        return -1;
    return static_cast<int>(code);
}

}  // namespace proc
