#pragma once
// Internal to gfx: the glyph source behind Font objects. One FontFace per
// (font files, pixel size) is kept for the whole process and shared.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/Font.h"

namespace gfx {

class FontFace {
public:
    // The shared face for a logical font; never null (an unusable face draws nothing).
    static std::shared_ptr<FontFace> Get(const std::string& faceCp936, int pixelSize);

    FontFace(const std::vector<std::string>& files, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool IsUsable() const { return !m_faces.empty(); }
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    const Glyph& GetGlyph(char32_t c);

    // FreeType handles, shared and freed in the right order.
    struct Library;
    struct LoadedFace;

private:
    bool LoadFace(const std::string& path);
    Glyph Render(char32_t c);
    void ComputeLineMetrics();

    std::shared_ptr<Library> m_library;
    std::vector<std::unique_ptr<LoadedFace>> m_faces;   // primary first, then fallbacks
    int m_pixelSize;
    int m_ascent = 0;
    int m_descent = 0;
    std::mutex m_mutex;
    std::unordered_map<char32_t, Glyph> m_glyphs;
};

// Font files to try for a face at a pixel size, best first (implemented per OS).
std::vector<std::string> FontFilesFor(const std::string& faceCp936, int pixelSize);

}  // namespace gfx
