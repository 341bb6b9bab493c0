/*
 * Turns a list of narrow arguments into UTF-16 ones through the system's converter, all of them or
 * none.
 */
#include "platform/proc/win32/WideArguments.h"

#include "platform/win32/WindowsApi.h"

#include <climits>

namespace proc::detail {

namespace {

constexpr UINT kNarrowCodePage = 936;

std::optional<std::wstring> Widen(const std::string& text) {
    // MultiByteToWideChar rejects a size of 0, so an empty argument is settled here and stays
    // valid.
    if (text.empty()) return std::wstring();
    // The API counts in int, and a command line ends at its first zero character.
    if (text.size() > INT_MAX || text.find('\0') != std::string::npos) return std::nullopt;
    const int size = static_cast<int>(text.size());
    // Without an output buffer this call only measures, in UTF-16 units; the second must fill
    // exactly that many.
    int length = MultiByteToWideChar(kNarrowCodePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(kNarrowCodePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) != length)
        return std::nullopt;
    return wide;
}

}  // namespace

std::optional<std::vector<std::wstring>> WideArguments(const std::vector<std::string>& args) {
    std::vector<std::wstring> wide;
    wide.reserve(args.size());
    for (const std::string& argument : args) {
        std::optional<std::wstring> converted = Widen(argument);
        if (!converted) return std::nullopt;
        wide.push_back(std::move(*converted));
    }
    return wide;
}

}  // namespace proc::detail
