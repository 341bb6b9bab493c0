/*
 * Turns characters into coverage bitmaps through FreeType, with one FontFace per font name and
 * pixel size handed out by a locked registry. Creating a face only records its file list; the
 * public queries call Load first, which opens the files once, in order, and derives the line
 * metrics from the first face that opened. GetGlyph then looks in a per-face cache and calls
 * Render on a miss, which takes the first opened face that has the character. The faces share one
 * FreeType library, which must outlive them.
 */
#include "platform/gfx/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <utility>

namespace gfx {

struct FontFace::Library {
    FT_Library handle = nullptr;
    Library() {
        if (FT_Init_FreeType(&handle) != 0) handle = nullptr;
    }
    ~Library() {
        if (handle) FT_Done_FreeType(handle);
    }
};

// Owns one opened face. The destructor closes it, so LoadFace can simply return when a later step
// fails.
struct FontFace::LoadedFace {
    FT_Face handle = nullptr;
    bool bitmapOnly = false;
    ~LoadedFace() {
        if (handle) FT_Done_Face(handle);
    }
};

namespace {

// The weak pointer does not keep the library alive: it lasts as long as some FontFace holds it,
// and a later call creates a new one if it has gone.
std::shared_ptr<FontFace::Library> SharedLibrary() {
    static std::mutex mutex;
    static std::weak_ptr<FontFace::Library> shared;
    std::lock_guard lock(mutex);
    auto library = shared.lock();
    if (!library) {
        library = std::make_shared<FontFace::Library>();
        shared = library;
    }
    return library;
}

// Process-wide cache of faces by font name and pixel size (a platform registry).
class FaceRegistry {
public:
    std::shared_ptr<FontFace> Get(const std::string& face, int pixelSize) {
        // Held across lookup and insertion, so two callers asking for the same key get the same
        // object.
        thread::MutexLock lock(m_mutex);
        auto key = std::make_pair(face, pixelSize);
        auto it = m_faces.find(key);
        if (it != m_faces.end()) return it->second;
        auto made = std::make_shared<FontFace>(FontFilesFor(face, pixelSize), pixelSize);
        m_faces.emplace(key, made);
        return made;
    }

private:
    thread::Mutex m_mutex;
    std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> m_faces QUILLARN_GUARDED_BY(m_mutex);
};

FaceRegistry& Registry() {
    static FaceRegistry registry;
    return registry;
}

// Chooses the strike of a bitmap font that has exactly this pixel size.
bool SelectStrike(FT_Face face, int pixelSize) {
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        // Strike sizes are in 64ths of a pixel and are rounded to the nearest whole one: 768 gives
        // (768 + 32) / 64 = 12.
        if ((face->available_sizes[i].y_ppem + 32) / 64 == pixelSize) return FT_Select_Size(face, i) == 0;
    }
    return false;
}

void CopyCoverage(const FT_Bitmap& bitmap, Glyph& glyph) {
    glyph.width = int(bitmap.width);
    glyph.height = int(bitmap.rows);
    glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.height), 0);
    for (int y = 0; y < glyph.height; ++y) {
        // Rows are stepped by pitch, not width, because a row may carry padding bytes.
        const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            uint8_t value = 0;
            // Monochrome rows hold eight pixels a byte, leftmost in the highest bit: x = 10 tests
            // 0x20 in byte 1. Grey values with fewer than 256 levels are stretched to 0..255.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                value = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                value = uint8_t(bitmap.num_grays == 256 ? row[x] : row[x] * 255 / (bitmap.num_grays - 1));
            glyph.coverage[size_t(y) * size_t(glyph.width) + size_t(x)] = value;
        }
    }
}

}  // namespace

std::shared_ptr<FontFace> FontFace::Get(const std::string& faceCp936, int pixelSize) {
    return Registry().Get(faceCp936, pixelSize);
}

FontFace::FontFace(std::vector<std::string> files, int pixelSize) : m_files(std::move(files)), m_pixelSize(pixelSize) {}

void FontFace::Load() {
    // The flag is also spent when loading ends early, so a face that found no library or no usable
    // file stays empty and is not retried.
    std::call_once(m_loaded, [this] {
        m_library = SharedLibrary();
        if (!m_library->handle || m_pixelSize <= 0) return;
        for (const std::string& path : m_files) LoadFace(path);
        ComputeLineMetrics();
    });
}

bool FontFace::IsUsable() {
    Load();
    return !m_faces.empty();
}

int FontFace::Ascent() {
    Load();
    return m_ascent;
}

int FontFace::Descent() {
    Load();
    return m_descent;
}

// Defined here, where LoadedFace is complete. Members are destroyed in reverse order, so m_faces
// closes its faces before m_library lets go of the library.
FontFace::~FontFace() = default;

bool FontFace::LoadFace(const std::string& path) {
    auto loaded = std::make_unique<LoadedFace>();
    if (FT_New_Face(m_library->handle, path.c_str(), 0, &loaded->handle) != 0) {
        loaded->handle = nullptr;
        return false;
    }
    FT_Face face = loaded->handle;
    loaded->bitmapOnly = !FT_IS_SCALABLE(face);
    if (loaded->bitmapOnly) {
        // A bitmap font cannot be scaled, so without a strike of the exact size it is dropped and
        // the next file is tried.
        if (!SelectStrike(face, m_pixelSize)) return false;
    } else if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(m_pixelSize)) != 0) {
        return false;
    }
    m_faces.push_back(std::move(loaded));
    return true;
}

// The line is as high as the pixel size (12 px for 9 pt, like the system's Song font),
// split between ascent and descent in the primary face's proportions.
void FontFace::ComputeLineMetrics() {
    if (m_faces.empty()) return;
    const FT_Size_Metrics& metrics = m_faces.front()->handle->size->metrics;
    const double ascender = double(metrics.ascender) / 64.0;
    // FreeType gives the descender as a negative number below the baseline. With 12 pixels,
    // ascender 11 and descender 3, the ascent is 12 * 11 / 14, rounded to 9, and the descent takes
    // the remaining 3.
    const double descender = -double(metrics.descender) / 64.0;
    const double total = ascender + descender;
    m_ascent = total > 0 ? int(std::lround(m_pixelSize * ascender / total)) : m_pixelSize;
    m_descent = m_pixelSize - m_ascent;
}

const Glyph& FontFace::GetGlyph(char32_t c) {
    Load();
    thread::MutexLock lock(m_mutex);
    auto it = m_glyphs.find(c);
    if (it != m_glyphs.end()) return it->second;
    // Glyphs that failed to render are cached too, as empty ones. References into an unordered_map
    // survive later insertions, so the returned glyph stays valid while the FontFace lives.
    return m_glyphs.emplace(c, Render(c)).first->second;
}

// Called with m_mutex held, which matters because each FreeType face has a single glyph slot that
// the next load overwrites. If no face has the character, index ends as 0 and the primary face
// draws its missing-glyph shape.
Glyph FontFace::Render(char32_t c) {
    Glyph glyph;
    if (m_faces.empty()) return glyph;
    LoadedFace* chosen = m_faces.front().get();
    FT_UInt index = 0;
    for (auto& face : m_faces) {
        index = FT_Get_Char_Index(face->handle, FT_ULong(c));
        if (index != 0) {
            chosen = face.get();
            break;
        }
    }
    FT_Face face = chosen->handle;
    // Embedded 12-pixel strikes and bitmap fonts come out monochrome; outlines are smoothed.
    const FT_Int32 flags = chosen->bitmapOnly ? FT_LOAD_DEFAULT : FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
    if (FT_Load_Glyph(face, index, flags) != 0) return glyph;
    if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return glyph;
    CopyCoverage(face->glyph->bitmap, glyph);
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    // The advance is in 64ths of a pixel and is rounded to nearest: 800 (12.5 pixels) becomes 13.
    glyph.advance = int((face->glyph->advance.x + 32) >> 6);
    return glyph;
}

}  // namespace gfx
