#include "platform/proc/win32/CommandLine.h"

namespace proc::detail {

namespace {

bool NeedsQuotes(std::wstring_view argument) {
    return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring_view::npos;
}

}  // namespace

std::wstring QuoteArgument(std::wstring_view argument) {
    if (!NeedsQuotes(argument)) return std::wstring(argument);
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only in front of a quote: there each one is doubled and the quote
        // escaped; anywhere else they stand for themselves.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');  // they now stand before the closing quote
    quoted += L'"';
    return quoted;
}

std::wstring BuildCommandLine(std::wstring_view program, const std::vector<std::wstring>& args) {
    std::wstring line = L"\"";
    line += program;
    line += L'"';
    for (const std::wstring& argument : args) {
        line += L' ';
        line += QuoteArgument(argument);
    }
    return line;
}

}  // namespace proc::detail
