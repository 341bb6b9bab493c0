#pragma once
// Whole files and folder trees for test fixtures.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace testsupport {

// Relative path (with '/') -> content; a name that ends with '/' is a folder (content "").
using FileTree = std::map<std::string, std::string>;

// Creates the parent folders as needed; throws when the file cannot be written. Returns file.
std::filesystem::path WriteFile(const std::filesystem::path& file, std::string_view content);
// Throws when the file cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// nullopt when there is no such file.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file);
// Writes every entry below root (root itself is made only when an entry needs it).
void MakeTree(const std::filesystem::path& root, const FileTree& tree);
// Every file and folder below root; an absent root is an empty tree. Compare trees with ==.
FileTree ReadTree(const std::filesystem::path& root);
// Names of the entries directly in a folder.
std::set<std::string> FolderNames(const std::filesystem::path& folder);
// `count` bytes of every value, the same for the same seed.
std::string RandomBytes(std::size_t count, unsigned seed);

}  // namespace testsupport
