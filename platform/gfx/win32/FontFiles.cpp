#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/gfx/FontFace.h"
#include "platform/proc/Process.h"

// Only portable calls here: the drawing names of this piece (TRANSPARENT, DT_CENTER ...) are also
// macros of <windows.h>, so the piece's own files never include it.
namespace gfx {

namespace {

// The system's 宋体, a TrueType collection with 12-pixel bitmaps inside; older systems have it
// as a single TrueType file.
constexpr const char* kSystemSongFiles[] = {"Fonts\\simsun.ttc", "Fonts\\simsun.ttf"};
// Without it, the 12-pixel Song bitmap font the program ships in the fonts folder beside it, the
// same font the Linux build draws with, so the window looks the same there.
constexpr const char* kBundledBitmapSong12 = "fonts\\wenquanyi_9pt.pcf";

std::string WindowsFolder() {
    for (const char* name : {"SystemRoot", "windir"}) {
        if (const char* folder = std::getenv(name); folder && *folder) return folder;
    }
    return {};
}

// FreeType opens its files with the C runtime's fopen.
void AddIfPresent(const std::string& path, std::vector<std::string>& files) {
    if (!fs::PathFileExists(path) || fs::PathIsDirectory(path)) return;
    if (auto openable = fs::PathForCLibrary(path)) files.push_back(*openable);
}

}  // namespace

std::vector<std::string> FontFilesFor(const std::string& /*faceCp936*/, int pixelSize) {
    std::vector<std::string> files;
    const std::string windows = WindowsFolder();
    for (const char* song : kSystemSongFiles) {
        if (!windows.empty() && files.empty()) AddIfPresent(fs::Combine(windows, song), files);
    }
    const std::string program = proc::ExecutablePath();
    if (pixelSize == 12 && !program.empty()) {
        AddIfPresent(fs::Combine(fs::RemoveFileSpec(program), kBundledBitmapSong12), files);
    }
    return files;
}

}  // namespace gfx
