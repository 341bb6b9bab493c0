#include "platform/proc/SharedLibrary.h"

#include "platform/fs/NativeName.h"
#include "platform/win32/WindowsApi.h"

#include <cstdint>
#include <optional>

namespace proc {

namespace {

// The system's text for an error code, in code page 936 as all our text is ('?' for what it
// cannot show: this is a message for people, not a name).
std::string SystemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer) {
        while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r' || buffer[length - 1] == L' '))
            --length;
        int size = WideCharToMultiByte(936, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        if (size > 0) {
            text.resize(static_cast<std::size_t>(size));
            WideCharToMultiByte(936, 0, buffer, static_cast<int>(length), text.data(), size, nullptr, nullptr);
        }
    }
    if (buffer) LocalFree(buffer);
    return text + (text.empty() ? "" : " ") + "(error " + std::to_string(code) + ")";
}

bool NamesAFolder(const std::string& path) { return path.find_first_of("\\/:") != std::string::npos; }

}  // namespace

std::string SharedLibrary::FileName(const std::string& baseName) { return baseName + ".dll"; }

std::unique_ptr<SharedLibrary> SharedLibrary::Load(const std::string& path, std::string* error) {
    std::optional<fs::NativeString> native = fs::ToNativeName(path);
    if (!native || native->empty()) {
        if (error) *error = "cannot load " + path + ": the name has no form on this system";
        return nullptr;
    }
    // With a full path the library's own dependencies are looked for beside it first, as they
    // would be beside a program.
    HMODULE module = LoadLibraryExW(native->c_str(), nullptr, NamesAFolder(path) ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    if (!module) {
        DWORD code = GetLastError();
        if (error) *error = "cannot load " + path + ": " + SystemMessage(code);
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(module));
}

SharedLibrary::~SharedLibrary() { FreeLibrary(static_cast<HMODULE>(m_handle)); }

void* SharedLibrary::Symbol(const char* name) const {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(m_handle), name);
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address));
}

}  // namespace proc
