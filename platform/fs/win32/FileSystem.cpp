/*
 * Implements the Windows side of the file operations: creating, moving, removing and listing
 * names, the current folder, and a name the C library can open. The functions that take
 * std::string names turn them into the system's wide form first, then call the wide helpers, which
 * leave their failure in GetLastError() for the caller to record. That makes the order of calls
 * matter: nothing may touch the last error between a failing system call and the recording.
 * Removal rests on one distinction, between a real folder, which may be entered, and a link, which
 * is only ever removed itself.
 */
#include "platform/fs/FileSystem.h"

#include <optional>
#include <string_view>

#include "platform/fs/NativeName.h"
#include "platform/fs/win32/NativeMove.h"
#include "platform/fs/win32/ScopedFind.h"
#include "platform/fs/win32/WinErrorRecord.h"

namespace fs {
namespace {

// The attributes of what lies at path itself (a link is not followed); nullopt when nothing.
std::optional<DWORD> OwnAttributes(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
}

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
// A junction or a symbolic link to a folder carries the directory attribute too, so that bit alone
// would let a removal walk into the link's target.
bool IsRealFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(attributes); }

std::wstring ChildPath(const std::wstring& folder, const wchar_t* name) {
    std::wstring child = folder;
    // No second separator is added after a drive root: "C:\" and "a" give "C:\a". In the "\\?\"
    // form a doubled backslash would not be collapsed.
    if (!child.empty() && child.back() != L'\\' && child.back() != L'/') child += L'\\';
    return child + name;
}

// The full name in the "\\?\" form, so a walk down a deep tree is not held to MAX_PATH by names
// it builds itself; the name as given when the system cannot make it full.
std::wstring FullLiteralName(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    // Asked with no buffer, the call counts the terminating NUL; when it succeeds with one, it
    // does not. "C:\ab" gives 6, then 5, so written >= length means the name grew in between. The
    // name must be made full before the prefix goes on, since relative parts are not resolved
    // behind it.
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return path;
    full.resize(written);
    // A share swaps its two leading backslashes for the UNC prefix: "\\srv\x" becomes
    // "\\?\UNC\srv\x".
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool IsDotEntry(const wchar_t* name) { return std::wstring_view(name) == L"." || std::wstring_view(name) == L".."; }

}  // namespace

// Removes everything inside a real folder, then the folder. Links met on the way are removed
// themselves and never entered. Failures are not fatal here: the caller checks what is left.
void RemoveNativeTree(const std::wstring& folder) {
    {
        // The inner block closes the search before RemoveDirectoryW below; an open search handle
        // would keep the emptied folder in existence, and its parent could then not be removed.
        ScopedFind find(folder);
        for (bool more = find.Valid(); more; more = find.Next()) {
            const WIN32_FIND_DATAW& entry = find.Entry();
            if (IsDotEntry(entry.cFileName)) continue;
            // The child inherits the form of the folder's name, so a "\\?\" prefix given at the
            // top reaches every level.
            const std::wstring child = ChildPath(folder, entry.cFileName);
            if (IsRealFolder(entry.dwFileAttributes)) {
                RemoveNativeTree(child);
            } else {
                RemoveNativeEntry(child);
            }
        }
    }
    RemoveDirectoryW(folder.c_str());
}

bool MoveNativePath(const std::wstring& src, const std::wstring& dst, unsigned flags) {
    DWORD moveFlags = 0;
    if (flags & moveReplaceExisting) moveFlags |= MOVEFILE_REPLACE_EXISTING;
    if (flags & moveCopyAllowed) moveFlags |= MOVEFILE_COPY_ALLOWED;
    // Read before the move, because afterwards dst names the moved file and the old attributes are
    // gone.
    const std::optional<DWORD> replaced = (flags & moveReplaceExisting) ? OwnAttributes(dst) : std::nullopt;
    const bool readOnlyTarget =
        replaced && !(*replaced & FILE_ATTRIBUTE_DIRECTORY) && (*replaced & FILE_ATTRIBUTE_READONLY);
    // MoveFileExW refuses to replace a read-only file, so the attribute comes off first; both
    // outcomes below put it back.
    if (readOnlyTarget) SetFileAttributesW(dst.c_str(), *replaced & ~FILE_ATTRIBUTE_READONLY);
    if (MoveFileExW(src.c_str(), dst.c_str(), moveFlags)) {
        if (readOnlyTarget) {
            // Only the read-only bit is added to what the moved file brought along: 0x20 becomes
            // 0x21.
            if (auto moved = OwnAttributes(dst)) SetFileAttributesW(dst.c_str(), *moved | FILE_ATTRIBUTE_READONLY);
        }
        return true;
    }
    // Kept aside because restoring the attributes may overwrite the error the caller is going to
    // read.
    const DWORD code = GetLastError();
    if (readOnlyTarget) SetFileAttributesW(dst.c_str(), *replaced);
    SetLastError(code);
    return false;
}

// A real folder goes only if it is empty, as RemoveDirectoryW takes no other; callers that must
// spare folders check beforehand.
bool RemoveNativeEntry(const std::wstring& path) {
    const std::optional<DWORD> attributes = OwnAttributes(path);
    if (!attributes) return false;
    // A link to a folder is itself a folder entry; removing it leaves its target alone.
    if (*attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(path.c_str());
    // DeleteFileW refuses a read-only file. If the deletion still fails, the old attributes are
    // restored, with the deletion's own error preserved around that call.
    if (*attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), *attributes & ~FILE_ATTRIBUTE_READONLY);
    if (DeleteFileW(path.c_str())) return true;
    const DWORD code = GetLastError();
    if (*attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), *attributes);
    SetLastError(code);
    return false;
}

bool CreateFolder(const std::string& path) {
    if (path.empty()) return RecordWinError(ERROR_PATH_NOT_FOUND);
    NativePath native(path);
    // An invalid name has already had its error recorded during conversion, so the short circuit
    // keeps that record from being replaced.
    return native.Valid() && ReportWinError(CreateDirectoryW(native.c_str(), nullptr));
}

bool RemoveFolder(const std::string& path) {
    if (path.empty()) return RecordWinError(ERROR_FILE_NOT_FOUND);
    NativePath native(path);
    return native.Valid() && ReportWinError(RemoveDirectoryW(native.c_str()));
}

bool MovePath(const std::string& src, const std::string& dst, unsigned flags) {
    if (src.empty() || dst.empty()) return RecordWinError(ERROR_FILE_NOT_FOUND);
    NativePath nativeSrc(src);
    if (!nativeSrc.Valid()) return false;
    NativePath nativeDst(dst);
    if (!nativeDst.Valid()) return false;
    return ReportWinError(MoveNativePath(nativeSrc.str(), nativeDst.str(), flags));
}

bool ExchangePaths(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return RecordWinError(ERROR_FILE_NOT_FOUND);
    NativePath nativeFirst(first);
    if (!nativeFirst.Valid()) return false;
    NativePath nativeSecond(second);
    if (!nativeSecond.Valid()) return false;
    // Evaluation stops at the first name that is missing, so the last error recorded belongs to
    // it. A missing name is thus told apart from an exchange that is not available.
    if (!OwnAttributes(nativeFirst.str()) || !OwnAttributes(nativeSecond.str())) return RecordWinError();
    // Windows has no exchange of two names in one step; callers then take their other way.
    RecordError(Error::cannotSwap);
    return false;
}

bool RemoveFile(const std::string& path) {
    if (path.empty()) return RecordWinError(ERROR_FILE_NOT_FOUND);
    NativePath native(path);
    if (!native.Valid()) return false;
    const std::optional<DWORD> attributes = OwnAttributes(native.str());
    if (!attributes) return RecordWinError();
    // Without this check an empty folder would be deleted, since RemoveNativeEntry removes those
    // as well.
    if (IsRealFolder(*attributes)) return RecordWinError(ERROR_ACCESS_DENIED);
    return ReportWinError(RemoveNativeEntry(native.str()));
}

bool DeleteTree(const std::string& path) {
    if (path.empty()) return RecordWinError(ERROR_FILE_NOT_FOUND);
    NativePath native(path);
    if (!native.Valid()) return false;
    const std::optional<DWORD> attributes = OwnAttributes(native.str());
    if (!attributes) return RecordWinError();
    if (!IsRealFolder(*attributes)) return ReportWinError(RemoveNativeEntry(native.str()));
    RemoveNativeTree(FullLiteralName(native.str()));
    // The tree removal reports nothing, so success is judged by whether the top folder is gone;
    // whatever stopped it, the error recorded is the same.
    if (OwnAttributes(native.str())) return RecordWinError(ERROR_DIR_NOT_EMPTY);
    return true;
}

std::vector<std::string> ListDirectory(const std::string& path) {
    std::vector<std::string> names;
    if (path.empty()) {
        RecordWinError(ERROR_PATH_NOT_FOUND);
        return names;
    }
    NativePath native(path);
    if (!native.Valid()) return names;
    const std::optional<DWORD> attributes = OwnAttributes(native.str());
    if (!attributes || !(*attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // A null result means the attribute query has just failed and its error is still current;
        // otherwise something is there that is no folder.
        RecordWinError(attributes ? ERROR_DIRECTORY : GetLastError());
        return names;
    }
    ScopedFind find(native.str());
    if (!find.Valid()) {
        // A drive's root has no "." entry: nothing found there is an empty folder.
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            RecordWinError();
        else
            RecordError(Error::none);
        return names;
    }
    bool unnamable = false;
    // The search already holds its first entry once it is valid, so the loop uses that before
    // calling Next().
    for (bool more = true; more; more = find.Next()) {
        const wchar_t* name = find.Entry().cFileName;
        if (IsDotEntry(name)) continue;
        if (auto converted = FromNativeName(name)) {
            names.push_back(std::move(*converted));
        } else {
            // One name that cannot be converted does not spoil the listing: the others are still
            // returned, and the recorded error tells the caller that the list is incomplete.
            unnamable = true;
        }
    }
    if (unnamable)
        RecordWinError(ERROR_NO_UNICODE_TRANSLATION);
    else
        RecordError(Error::none);
    return names;
}

std::string GetCurrentFolder() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) {
        RecordWinError();
        return std::string();
    }
    std::wstring buffer(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, buffer.data());
    // The folder can change between the two calls; a longer name no longer fits, and the call then
    // returns the size needed instead of the length written.
    if (written == 0 || written >= length) {
        RecordWinError();
        return std::string();
    }
    buffer.resize(written);
    // A folder name that cannot be converted yields an empty string, with the error recorded by
    // FromNativeName.
    return FromNativeName(buffer).value_or(std::string());
}

bool SetCurrentFolder(const std::string& path) {
    if (path.empty()) return RecordWinError(ERROR_PATH_NOT_FOUND);
    NativePath native(path);
    return native.Valid() && ReportWinError(SetCurrentDirectoryW(native.c_str()));
}

namespace {

// Best-fit matching is off because a look-alike character would name a different file; any
// character the code page lacks gives nullopt instead. The length includes the NUL, so "ab" gives
// 3 and the final pop_back leaves 2.
std::optional<std::string> ToAnsiCodePage(const std::wstring& path) {
    BOOL usedDefault = FALSE;
    const int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, narrow.data(), length, nullptr, nullptr);
    narrow.pop_back();  // the terminating NUL
    return narrow;
}

}  // namespace

std::optional<std::string> PathForCLibrary(const std::string& path) {
    const std::optional<NativeString> wide = ToNativeName(path);
    if (!wide) return std::nullopt;
    if (auto ansi = ToAnsiCodePage(*wide)) return ansi;
    // The short name is the fallback for characters outside the code page. It can be had only for
    // something that exists, so a name yet to be created gives nullopt here.
    DWORD length = GetShortPathNameW(wide->c_str(), nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring shortPath(length, L'\0');
    length = GetShortPathNameW(wide->c_str(), shortPath.data(), length);
    if (length == 0 || length >= shortPath.size()) return std::nullopt;
    shortPath.resize(length);
    // Converted with the same strictness, since a volume without short names can hand back the
    // long components unchanged.
    return ToAnsiCodePage(shortPath);
}

}  // namespace fs
