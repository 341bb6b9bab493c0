#pragma once
// Arguments are narrow text (code page 936); CreateProcessW takes them in UTF-16.
#include <optional>
#include <string>
#include <vector>

namespace proc::detail {

// nullopt when an argument is not valid code page 936 text: the program is then not started
// rather than started with arguments it was not given.
std::optional<std::vector<std::wstring>> WideArguments(const std::vector<std::string>& args);

}  // namespace proc::detail
