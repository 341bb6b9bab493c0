#pragma once
// A logical font: face name (code page 936) and size in points. The glyph source is
// chosen once per face and pixel size and shared by every Font of that kind:
// "宋体" 9 pt (and any other face at 12 px) is drawn with the WenQuanYi 12-pixel
// bitmap font, other sizes with the AR PL UMing outline font.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Types.h"

namespace gfx {

class FontFace;

// One rendered glyph: coverage 0..255 per pixel (bitmap fonts give only 0 and 255).
struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;     // from the pen position to the first column
    int top = 0;      // from the baseline up to the first row
    int advance = 0;  // pen advance in pixels
    std::vector<uint8_t> coverage;
};

class Font {
public:
    // pointSize is converted at 96 DPI (9 pt -> 12 px); weight 400 normal, 700 bold.
    explicit Font(std::string faceCp936 = "\xCB\xCE\xCC\xE5", int pointSize = 9, int weight = 400);

    const std::string& FaceName() const { return m_face; }
    int PointSize() const { return m_pointSize; }
    int Weight() const { return m_weight; }
    int PixelSize() const { return m_pixelSize; }

    // Line metrics in pixels (ascent + descent = line height).
    int Ascent() const;
    int Descent() const;
    int LineHeight() const { return Ascent() + Descent(); }

    // False when no font file could be loaded; drawing then draws nothing.
    bool IsUsable() const;
    // The glyph of one character; a missing character gives the replacement glyph.
    const Glyph& GetGlyph(char32_t c) const;
    int Advance(char32_t c) const { return GetGlyph(c).advance; }

private:
    std::string m_face;
    int m_pointSize;
    int m_weight;
    int m_pixelSize;
    std::shared_ptr<FontFace> m_source;
};

}  // namespace gfx
