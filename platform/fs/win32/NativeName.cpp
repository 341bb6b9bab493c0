#include "platform/fs/NativeName.h"

#include "platform/fs/win32/WinErrorRecord.h"
#include "platform/win32/WideText.h"

namespace fs {
namespace {

// Below this length every call takes a name as it is; longer absolute names get the "\\?\" form,
// which lifts the MAX_PATH limit (CreateDirectoryW stops 12 characters short of it).
constexpr std::size_t kPlainPathLimit = 240;

bool HasNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Code page 936 -> UTF-16, refusing bytes that are no character of the code page.
std::optional<std::wstring> Widen(std::string_view name) {
    if (HasNul(name)) {
        RecordWinError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    std::optional<std::wstring> wide = text::ToWideStrict(name);
    if (!wide) RecordWinError(ERROR_NO_UNICODE_TRANSLATION);
    return wide;
}

bool HasDotComponent(std::wstring_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::wstring_view part = path.substr(start, end - start);
        if (part == L"." || part == L"..") return true;
        start = end + 1;
    }
    return false;
}

// A long absolute name in the "\\?\" form, whose every character the system takes literally: so
// only backslashes, and no "." or ".." components (which would no longer be resolved).
std::wstring WithLongPathForm(std::wstring path) {
    if (path.size() < kPlainPathLimit || path.rfind(L"\\\\?\\", 0) == 0 || HasDotComponent(path)) return path;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    const bool driveAbsolute = path.size() > 2 && path[1] == L':' && path[2] == L'\\';
    const bool unc = path.rfind(L"\\\\", 0) == 0;
    if (driveAbsolute) return L"\\\\?\\" + path;
    if (unc) return L"\\\\?\\UNC\\" + path.substr(2);
    return path;
}

}  // namespace

NativePath::NativePath(const std::string& path) {
    std::optional<std::wstring> wide = Widen(path);
    if (!wide) {
        m_valid = false;
        return;
    }
    m_converted = WithLongPathForm(std::move(*wide));
}

std::optional<NativeString> ToNativeName(std::string_view name) { return Widen(name); }

std::optional<std::string> FromNativeName(NativeStringView native) {
    std::optional<std::string> narrow = text::FromWideStrict(native);
    if (!narrow) RecordWinError(ERROR_NO_UNICODE_TRANSLATION);
    return narrow;
}

}  // namespace fs
