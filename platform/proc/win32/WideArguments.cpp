#include "platform/proc/win32/WideArguments.h"

#include "platform/win32/WideText.h"

namespace proc::detail {

namespace {

// An argument with a NUL inside would end early on the command line.
std::optional<std::wstring> Widen(const std::string& argument) {
    if (argument.find('\0') != std::string::npos) return std::nullopt;
    return text::ToWideStrict(argument);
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
