#pragma once
// The names a shared library exports, read the way the system's loader sees them: the
// defined dynamic symbols of an ELF library, the export directory of a Windows DLL.
#include <optional>
#include <string>
#include <vector>

namespace component_test {

// nullopt when the table could not be read (the reason in *why).
std::optional<std::vector<std::string>> ExportedNames(const std::string& library, std::string* why);

}  // namespace component_test
