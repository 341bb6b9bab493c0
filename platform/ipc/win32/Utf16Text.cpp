/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures, the second fills a
 * string of exactly that size.
 */
#include "platform/ipc/win32/Utf16Text.h"

#include "platform/win32/WindowsApi.h"

#include <climits>

namespace ipc::detail {

std::optional<std::wstring> WideFromUtf8(std::string_view text, bool strict) {
    // Answered here because the system call treats a zero length as an error.
    if (text.empty()) return std::wstring();
    if (text.size() > INT_MAX) return std::nullopt;
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(text.size());
    // The explicit size keeps a terminator out of the count: the two bytes of "é" give length 1.
    int length = MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, flags, text.data(), size, wide.data(), length) != length) return std::nullopt;
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    // Failure also yields an empty string, so callers cannot tell it from empty input.
    if (text.empty() || text.size() > INT_MAX) return std::string();
    const int size = static_cast<int>(text.size());
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace ipc::detail
