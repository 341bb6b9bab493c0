/*
 * Reads small files whole and updates them by replacement. An update reads the present content,
 * passes it to the caller's function, writes the result to a temporary file in the same folder and
 * moves that over the target, so the target is not itself rewritten piece by piece. The inner
 * helpers leave their reason in GetLastError(), and the two public functions turn it into the
 * recorded fs error.
 */
#include "platform/fs/ProfileStorage.h"

#include "platform/fs/FileSystem.h"

#include "platform/fs/NativeName.h"
#include "platform/fs/win32/NativeMove.h"
#include "platform/fs/win32/ScopedHandle.h"
#include "platform/fs/win32/WinErrorRecord.h"

namespace fs {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The whole content of an open plain file; nullopt with GetLastError() set.
std::optional<std::string> ReadAll(HANDLE file) {
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof(info))) return std::nullopt;
    // The callers open with backup semantics, which admits folders, so these are turned away here,
    // as are pipes and devices.
    if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file) != FILE_TYPE_DISK) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, sizeof(buffer), &read, nullptr)) return std::nullopt;
        // A successful read of zero bytes marks the end of the file.
        if (read == 0) return content;
        content.append(buffer, read);
    }
}

// The name the file's handle reaches, links resolved, so a link is written through, not replaced.
std::optional<std::wstring> FinalName(HANDLE file) {
    // With no buffer the call returns the length including the terminator, with one the length
    // without it: a name of 20 characters gives 21, then 20. A second result not below the first
    // means the name grew in between.
    const DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
    if (length == 0) return std::nullopt;
    std::wstring name(length, L'\0');
    const DWORD written = GetFinalPathNameByHandleW(file, name.data(), length, FILE_NAME_NORMALIZED);
    if (written == 0 || written >= length) return std::nullopt;
    name.resize(written);
    return name;
}

bool WriteAll(HANDLE file, std::string_view data) {
    while (!data.empty()) {
        DWORD written = 0;
        if (!WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr)) return false;
        // Without this, a write that succeeds but takes nothing would loop forever.
        if (written == 0) return SetLastError(ERROR_DISK_FULL), false;
        data.remove_prefix(written);
    }
    return true;
}

// A new hidden file beside target under a name no one else uses: "~<name>.<number>.tmp".
ScopedHandle CreateTemporaryBeside(const std::wstring& target, std::wstring& temporary) {
    // The folder keeps its separator: "C:\a\b.ini" splits into "C:\a\" and "b.ini". A bare name
    // leaves the folder empty, which puts the temporary file in the current folder.
    const std::size_t separator = target.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? std::wstring() : target.substr(0, separator + 1);
    const std::wstring name = separator == std::wstring::npos ? target : target.substr(separator + 1);
    static LONG counter = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The number only makes a clash unlikely: process id in the upper half, mixed with the
        // tick count and a counter that differs between calls. CREATE_NEW settles it by refusing a
        // name already taken.
        const unsigned long long unique = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                          GetTickCount64() ^
                                          static_cast<unsigned long long>(InterlockedIncrement(&counter));
        temporary = folder + L"~" + name + L"." + std::to_wstring(unique) + L".tmp";
        ScopedHandle file(
            CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        // Only a taken name is worth another attempt; any other failure would repeat, so it goes
        // back at once as an invalid handle.
        if (file.Valid() || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return ScopedHandle();
}

// Writes content to a new temporary file beside target and moves it over target; the replaced
// file's read-only attribute is kept (see NativeMove.h). False with GetLastError() set.
bool ReplaceAtomically(const std::wstring& target, std::string_view content) {
    std::wstring temporary;
    ScopedHandle file = CreateTemporaryBeside(target, temporary);
    if (!file.Valid()) return false;
    // Flushed before the move, so that the target's name does not come to stand for content still
    // waiting to reach the disk.
    bool ok = WriteAll(file.Get(), content) && FlushFileBuffers(file.Get());
    // Closing comes first in the expression, so it happens after a failed write too. The handle
    // shares nothing, and while open it would block the move and the deletion below.
    ok = CloseHandle(file.Release()) && ok;
    // The new file shows like any other once it is in place.
    if (ok) ok = SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (ok && MoveNativePath(temporary, target, moveReplaceExisting)) return true;
    // Saved because DeleteFileW may overwrite the code that tells why the replacement failed.
    const DWORD code = GetLastError();
    DeleteFileW(temporary.c_str());
    SetLastError(code);
    return false;
}

}  // namespace

std::optional<std::string> ReadProfileFile(const std::string& path) {
    if (path.empty()) {
        RecordWinError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    NativePath native(path);
    if (!native.Valid()) return std::nullopt;
    ScopedHandle file(CreateFileW(native.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::optional<std::string> content = file.Valid() ? ReadAll(file.Get()) : std::nullopt;
    if (!content) RecordWinError();
    return content;
}

// A missing file is no error: update then receives empty text and its result creates the file.
// Whatever update returns becomes the whole new content.
bool UpdateProfileFile(const std::string& path, const std::function<std::string(std::string_view)>& update) {
    if (path.empty()) return RecordWinError(ERROR_FILE_NOT_FOUND);
    NativePath native(path);
    if (!native.Valid()) return false;
    std::wstring target = native.str();
    std::string content;
    {
        // The enclosing block ends this handle's life before the replacement, so the target is not
        // held open here while it is moved over.
        ScopedHandle file(CreateFileW(native.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (file.Valid()) {
            std::optional<std::string> existing = ReadAll(file.Get());
            // An existing file that cannot be read stops the update; going on with empty content
            // would replace what it holds.
            if (!existing) return RecordWinError();
            content = std::move(*existing);
            // If the final name cannot be had, the name as given stays the target.
            if (std::optional<std::wstring> final = FinalName(file.Get())) target = std::move(*final);
        } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            // A missing folder or a refused open ends here, before update is called.
            return RecordWinError();
        }
    }
    return ReportWinError(ReplaceAtomically(target, update(content)));
}

}  // namespace fs
