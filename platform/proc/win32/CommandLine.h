#pragma once
// The command line CreateProcessW hands to a program, written so that the C runtime's parser
// gives the program back exactly the arguments given.
#include <string>
#include <string_view>
#include <vector>

namespace proc::detail {

// One argument as the C runtime reads it back: as it is when it has no blank, tab, line break or
// quote and is not empty; otherwise in quotes, with each quote escaped by a backslash and the
// backslashes in front of a quote (or of the closing quote) doubled.
std::wstring QuoteArgument(std::wstring_view argument);

// The program's path in quotes (the runtime takes argv[0] up to the next quote, backslashes and
// all; a path cannot hold a quote), then each argument quoted as above, separated by one blank.
std::wstring BuildCommandLine(std::wstring_view program, const std::vector<std::wstring>& args);

}  // namespace proc::detail
