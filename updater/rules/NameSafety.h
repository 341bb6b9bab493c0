#pragma once
// Whether a name from the manifest or a package may be turned into a path: every path formed from
// it must stay inside the folder it is joined to. Either separator ends a component.
#include <string_view>

namespace rules {

// The first rule a name breaks, in the order the checks are made.
enum class UnsafeName {
    kNone,
    kEmpty,
    kAbsolute,         // begins with a slash or backslash
    kDotDotComponent,  // ".." between separators of either kind
    kColon,            // anywhere: a drive ("C:x") or an alternate stream
};

UnsafeName FindUnsafeName(std::string_view name);

bool IsAbsolute(std::string_view name);
bool HasDotDotComponent(std::string_view name);

// Whether a path names its place from a root rather than from the current folder, read the same
// on every OS: a separator first (a POSIX root, a UNC name, the root of the current drive) or a
// drive letter followed by a separator ("C:\", "c:/"). "C:x" is relative to that drive's
// current folder, so it is not.
bool IsAbsolutePath(std::string_view path);

}  // namespace rules
