#pragma once
// Internal to gfx: the glyph source behind Font objects. One FontFace per
// (font files, pixel size) is kept for the whole process and shared. Its font files are read
// at the first question asked of it, so a program that never draws text never reads them.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/thread/Mutex.h"

namespace gfx {

class FontFace {
public:
    // The shared face for a logical font; never null (an unusable face draws nothing).
    static std::shared_ptr<FontFace> Get(const std::string& faceCp936, int pixelSize);

    FontFace(std::vector<std::string> files, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool IsUsable();
    int Ascent();
    int Descent();
    const Glyph& GetGlyph(char32_t c);

    // FreeType handles, shared and freed in the right order.
    struct Library;
    struct LoadedFace;

private:
    void Load();
    bool LoadFace(const std::string& path);
    Glyph Render(char32_t c);
    void ComputeLineMetrics();

    std::once_flag m_loaded;
    std::vector<std::string> m_files;
    std::shared_ptr<Library> m_library;
    std::vector<std::unique_ptr<LoadedFace>> m_faces;  // primary first, then fallbacks
    int m_pixelSize;
    int m_ascent = 0;
    int m_descent = 0;
    thread::Mutex m_mutex;
    std::unordered_map<char32_t, Glyph> m_glyphs QUILLARN_GUARDED_BY(m_mutex);
};

// Font files to try for a face at a pixel size, best first (implemented per OS).
std::vector<std::string> FontFilesFor(const std::string& faceCp936, int pixelSize);

}  // namespace gfx
