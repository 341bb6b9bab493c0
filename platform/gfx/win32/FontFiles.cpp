#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/FontFace.h"
#include "platform/win32/WindowsApi.h"

namespace gfx {

namespace {

// The system's 宋体, a TrueType collection with 12-pixel bitmaps inside; older systems have it
// as a single TrueType file.
constexpr const wchar_t* kSystemSongFiles[] = {L"\\Fonts\\simsun.ttc", L"\\Fonts\\simsun.ttf"};
// Without it, the 12-pixel Song bitmap font the program ships in the fonts folder beside it, the
// same font the Linux build draws with, so the window looks the same there.
constexpr const wchar_t* kBundledBitmapSong12 = L"\\fonts\\wenquanyi_9pt.pcf";

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> ToAnsi(const std::wstring& path) {
    BOOL usedDefault = FALSE;
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, narrow.data(), length, nullptr, nullptr);
    narrow.pop_back();  // the terminating NUL
    return narrow;
}

// FreeType opens its files with the C runtime's fopen, which takes names in the system's ANSI code
// page: a name with no form there is given by its short (8.3) name instead.
std::optional<std::string> PathFreeTypeCanOpen(const std::wstring& path) {
    if (auto ansi = ToAnsi(path)) return ansi;
    DWORD length = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (length == 0) return std::nullopt;
    std::wstring shortPath(length, L'\0');
    length = GetShortPathNameW(path.c_str(), shortPath.data(), length);
    if (length == 0 || length >= shortPath.size()) return std::nullopt;
    shortPath.resize(length);
    return ToAnsi(shortPath);
}

std::wstring WindowsFolder() {
    wchar_t folder[MAX_PATH];
    UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/"));
}

void AddIfPresent(const std::wstring& path, std::vector<std::string>& files) {
    if (!FileExists(path)) return;
    if (auto openable = PathFreeTypeCanOpen(path)) files.push_back(*openable);
}

}  // namespace

std::vector<std::string> FontFilesFor(const std::string& /*faceCp936*/, int pixelSize) {
    std::vector<std::string> files;
    const std::wstring windows = WindowsFolder();
    for (const wchar_t* song : kSystemSongFiles) {
        if (!windows.empty() && files.empty()) AddIfPresent(windows + song, files);
    }
    if (pixelSize == 12) AddIfPresent(ProgramFolder() + kBundledBitmapSong12, files);
    return files;
}

}  // namespace gfx
