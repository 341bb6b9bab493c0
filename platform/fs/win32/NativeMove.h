#pragma once
// Moves and removals on names in the system's form, shared by the Windows backend's files. Each
// returns false with GetLastError() set.
#include <string>

namespace fs {

// MovePath's meaning (FileSystem.h): a replaced read-only file is replaced all the same (as a
// rename does on POSIX systems), and the new file takes the replaced one's read-only attribute.
bool MoveNativePath(const std::wstring& src, const std::wstring& dst, unsigned flags);

// Deletes a file, or the link itself for a symbolic link or junction; a read-only file too.
bool RemoveNativeEntry(const std::wstring& path);

// Removes a real folder with everything in it; links met inside are removed themselves, never
// entered. Failures are not reported: the caller looks at what is left.
void RemoveNativeTree(const std::wstring& folder);

}  // namespace fs
