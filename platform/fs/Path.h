#pragma once
// Path helpers with this system's meanings. Either separator ('/' or '\\') ends a component when
// names are read (the second byte of a double-byte character never does, though it may be 0x5C);
// the native separator written by these helpers is '/'.
// The extension is the text from the last '.' of the last component (a dot in a folder name
// does not count), empty when that component has no dot: "a.b.zip" -> ".zip", "dir.x/file" -> "".
#include <string>
#include <string_view>

namespace fs {

constexpr char kSeparator = '/';
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The last component ("a/b/c.txt" -> "c.txt"; a trailing separator is part of nothing: "a/b/" -> "").
std::string FindFileName(std::string_view path);
// Text from the last '.' of the last component, or "".
std::string FindExtension(std::string_view path);
// The path without its extension ("a.b.zip" -> "a.b").
std::string RemoveExtension(std::string_view path);
// The path with its extension replaced by ext (given with its dot), or ext appended when none.
std::string RenameExtension(std::string_view path, std::string_view ext);
// The path with ext appended when it has no extension yet (unchanged otherwise).
std::string AddExtension(std::string_view path, std::string_view ext);
// The folder part without a trailing separator ("a/b/c" -> "a/b"; "/c" -> "/"; "c" -> "").
std::string RemoveFileSpec(std::string_view path);
// The path with the native separator appended when it does not already end with a separator.
std::string WithTrailingSeparator(std::string_view path);
// Joins folder and name with exactly one separator.
std::string Combine(std::string_view folder, std::string_view name);

bool PathFileExists(const std::string& path);  // anything at the path (symlinks followed)
bool PathIsDirectory(const std::string& path);

}  // namespace fs
