#include "platform/fs/NativeName.h"

#include "platform/fs/win32/WinErrorRecord.h"

namespace fs {
namespace {

constexpr UINT kCodePage936 = 936;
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
    if (name.empty()) return std::wstring();
    const int length =
        MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0) {
        RecordWinError(ERROR_NO_UNICODE_TRANSLATION);
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()), wide.data(),
                        length);
    return wide;
}

// UTF-16 -> code page 936 without look-alikes; only a name that reads back as itself counts.
std::optional<std::string> Narrow(std::wstring_view wide) {
    if (wide.empty()) return std::string();
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, wide.data(),
                                           static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                        length, nullptr, &usedDefault);
    if (usedDefault) return std::nullopt;
    const int check = MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, narrow.data(), length, nullptr, 0);
    std::wstring back(static_cast<std::size_t>(check > 0 ? check : 0), L'\0');
    if (check <= 0 ||
        MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, narrow.data(), length, back.data(), check) != check ||
        back != wide)
        return std::nullopt;
    return narrow;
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
    std::optional<std::string> narrow = Narrow(native);
    if (!narrow) RecordWinError(ERROR_NO_UNICODE_TRANSLATION);
    return narrow;
}

}  // namespace fs
