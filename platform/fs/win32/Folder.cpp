#include "platform/fs/Folder.h"

#include <utility>
#include <vector>

#include "platform/fs/NativeName.h"
#include "platform/fs/win32/NativeMove.h"
#include "platform/fs/win32/ScopedHandle.h"
#include "platform/fs/win32/WinErrorRecord.h"

namespace fs {
namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The components of a name relative to a folder, in the system's form. Refused (accessDenied), not
// cleaned up: an absolute name, a ".." component, and any ':' (a drive letter, or the name of an
// alternate data stream of a file). The name is widened before it is split, so the second byte of
// a double-byte character never counts as a '\\'. folderOnly tells whether the name ends with a
// separator (names a folder, not a file).
bool SplitRelative(std::string_view name, std::vector<std::wstring>& parts, bool* folderOnly = nullptr) {
    std::optional<std::wstring> native = ToNativeName(name);
    if (!native) return false;
    const std::wstring_view relative = *native;
    if (folderOnly) *folderOnly = !relative.empty() && IsSeparator(relative.back());
    if (!relative.empty() && IsSeparator(relative.front())) return RecordWinError(ERROR_ACCESS_DENIED);
    if (relative.find(L':') != std::wstring_view::npos) return RecordWinError(ERROR_ACCESS_DENIED);
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = start;
        while (end < relative.size() && !IsSeparator(relative[end])) ++end;
        const std::wstring_view part = relative.substr(start, end - start);
        if (part == L"..") return RecordWinError(ERROR_ACCESS_DENIED);
        if (!part.empty() && part != L".") parts.emplace_back(part);
        start = end + 1;
    }
    return true;
}

// The "\\?\" form of a full name, in which the system takes every component literally (no
// trailing dots or spaces dropped, no device names such as "con" looked up).
std::wstring LiteralForm(std::wstring path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

std::optional<std::wstring> FullNameOf(HANDLE folder) {
    const DWORD length = GetFinalPathNameByHandleW(folder, nullptr, 0, FILE_NAME_NORMALIZED);
    if (length == 0) return std::nullopt;
    std::wstring name(length, L'\0');
    const DWORD written = GetFinalPathNameByHandleW(folder, name.data(), length, FILE_NAME_NORMALIZED);
    if (written == 0 || written >= length) return std::nullopt;
    name.resize(written);
    return LiteralForm(std::move(name));
}

std::optional<std::wstring> CurrentFolderName() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return std::nullopt;
    std::wstring name(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, name.data());
    if (written == 0 || written >= length) return std::nullopt;
    name.resize(written);
    return LiteralForm(std::move(name));
}

// One level, opened without following a link and without sharing deletion, so that while it is
// held nobody can rename it or put a junction in its place.
ScopedHandle OpenLevel(const std::wstring& path) {
    return ScopedHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// True when the held level is a real folder (a file or any reparse point fails, ERROR_DIRECTORY
// or ERROR_ACCESS_DENIED).
bool IsRealFolder(const ScopedHandle& level) {
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(level.Get(), FileBasicInfo, &info, sizeof(info))) return false;
    if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return SetLastError(ERROR_ACCESS_DENIED), false;
    if (!(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return SetLastError(ERROR_DIRECTORY), false;
    return true;
}

// Walks down count components from base, creating missing levels when asked, and holds every
// level it passed. Returns the full name of the last level; nullopt (GetLastError() set) at the
// first level that is missing (and not to be made), no folder, or a link.
std::optional<std::wstring> WalkDown(std::wstring path, const std::vector<std::wstring>& parts, std::size_t count,
                                     bool create, std::vector<ScopedHandle>& held) {
    for (std::size_t i = 0; i < count; ++i) {
        path += L'\\';
        path += parts[i];
        ScopedHandle level = OpenLevel(path);
        if (!level.Valid() && create && GetLastError() == ERROR_FILE_NOT_FOUND) {
            if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
            level = OpenLevel(path);
        }
        if (!level.Valid() || !IsRealFolder(level)) return std::nullopt;
        held.push_back(std::move(level));
    }
    return path;
}

// Makes room for a new file at path: what is there (a file, a link) goes, a real folder stays.
bool ClearLeaf(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return SetLastError(ERROR_ACCESS_DENIED), false;
    return RemoveNativeEntry(path);
}

std::optional<std::wstring> BaseName(NativeHandle handle) {
    return handle == kNoNativeHandle ? CurrentFolderName() : FullNameOf(ToHandle(handle));
}

bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

HANDLE CreateLeaf(const std::wstring& path, Access access) {
    const DWORD attributes = access.OwnerMayWrite() ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

Folder Folder::Current() { return Folder(kNoNativeHandle, false); }

std::optional<Folder> Folder::Open(const std::string& path) {
    if (path.empty()) {
        RecordWinError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    NativePath native(path);
    if (!native.Valid()) return std::nullopt;
    // Links in the path itself are followed: the caller chose it. The folder stays free to be
    // renamed; names below it are then found at its new place, as the handle follows it.
    ScopedHandle handle(CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.Valid()) {
        RecordWinError();
        return std::nullopt;
    }
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(handle.Get(), FileBasicInfo, &info, sizeof(info))) {
        RecordWinError();
        return std::nullopt;
    }
    if (!(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        RecordWinError(ERROR_DIRECTORY);
        return std::nullopt;
    }
    return Folder(FromHandle(handle.Release()), true);
}

Folder::~Folder() {
    if (m_owned && m_handle != kNoNativeHandle) CloseHandle(ToHandle(m_handle));
}

Folder::Folder(Folder&& other) noexcept
    : m_handle(std::exchange(other.m_handle, kNoNativeHandle)), m_owned(std::exchange(other.m_owned, false)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (m_owned && m_handle != kNoNativeHandle) CloseHandle(ToHandle(m_handle));
        m_handle = std::exchange(other.m_handle, kNoNativeHandle);
        m_owned = std::exchange(other.m_owned, false);
    }
    return *this;
}

bool Folder::CreateSubfolders(std::string_view relative, Access) const {
    std::vector<std::wstring> parts;
    if (!SplitRelative(relative, parts)) return false;
    const std::optional<std::wstring> base =
        m_handle == kNoNativeHandle ? CurrentFolderName() : FullNameOf(ToHandle(m_handle));
    if (!base) return RecordWinError();
    std::vector<ScopedHandle> held;
    return WalkDown(*base, parts, parts.size(), true, held).has_value() || RecordWinError();
}

OutputFile Folder::CreateNewFile(std::string_view relative, Access access) const {
    std::vector<std::wstring> parts;
    bool folderOnly = false;
    if (!SplitRelative(relative, parts, &folderOnly)) return OutputFile();
    if (parts.empty() || folderOnly) {
        RecordWinError(ERROR_ACCESS_DENIED);
        return OutputFile();
    }
    const std::optional<std::wstring> base =
        m_handle == kNoNativeHandle ? CurrentFolderName() : FullNameOf(ToHandle(m_handle));
    std::vector<ScopedHandle> held;
    const std::optional<std::wstring> folder =
        base ? WalkDown(*base, parts, parts.size() - 1, false, held) : std::nullopt;
    if (!folder) {
        RecordWinError();
        return OutputFile();
    }
    const std::wstring leaf = *folder + L'\\' + parts.back();
    // Always a new file: writing through an existing name could follow a link or change a file
    // hard-linked from elsewhere. A folder in the way stays and makes the create fail.
    HANDLE handle = CreateLeaf(leaf, access);
    const auto exists = [] { return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS; };
    if (handle == INVALID_HANDLE_VALUE && exists() && ClearLeaf(leaf)) handle = CreateLeaf(leaf, access);
    if (handle == INVALID_HANDLE_VALUE) {
        RecordWinError();
        return OutputFile();
    }
    return OutputFile(FromHandle(handle));
}

Folder::EntryKind Folder::KindOf(std::string_view relative) const {
    std::vector<std::wstring> parts;
    if (!SplitRelative(relative, parts) || parts.empty()) return EntryKind::kOther;
    std::optional<std::wstring> path = BaseName(m_handle);
    if (!path) return EntryKind::kOther;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        *path += L'\\';
        *path += parts[i];
        // The attributes of the entry itself: a link's own, never its target's.
        const DWORD attributes = GetFileAttributesW(path->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return IsMissing(GetLastError()) ? EntryKind::kMissing : EntryKind::kOther;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
        const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (i + 1 == parts.size()) return folder ? EntryKind::kFolder : EntryKind::kFile;
        if (!folder) return EntryKind::kOther;
    }
    return EntryKind::kOther;
}

bool Folder::RemoveEntry(std::string_view relative) const {
    std::vector<std::wstring> parts;
    if (!SplitRelative(relative, parts)) return false;
    if (parts.empty()) return RecordWinError(ERROR_ACCESS_DENIED);  // never the folder itself
    const std::optional<std::wstring> base = BaseName(m_handle);
    if (!base) return RecordWinError();
    // The levels above stay held (no deletion shared) while the entry goes, so none of them can
    // be swapped for a junction meanwhile.
    std::vector<ScopedHandle> held;
    const std::optional<std::wstring> folder = WalkDown(*base, parts, parts.size() - 1, false, held);
    if (!folder) return IsMissing(GetLastError()) || RecordWinError();
    const std::wstring leaf = *folder + L'\\' + parts.back();
    const DWORD attributes = GetFileAttributesW(leaf.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissing(GetLastError()) || RecordWinError();
    const bool realFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (realFolder) {
        RemoveNativeTree(leaf);
    } else if (!RemoveNativeEntry(leaf)) {
        return RecordWinError();
    }
    if (GetFileAttributesW(leaf.c_str()) != INVALID_FILE_ATTRIBUTES) return RecordWinError(ERROR_DIR_NOT_EMPTY);
    return true;
}

}  // namespace fs
