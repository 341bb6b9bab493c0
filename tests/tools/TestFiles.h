#pragma once
// Whole-file reads and writes for test fixtures.
#include <filesystem>
#include <string>

namespace toolstest {

// Creates the parent folders as needed.
void WriteFile(const std::filesystem::path& file, const std::string& content);
std::string ReadFile(const std::filesystem::path& file);

}  // namespace toolstest
