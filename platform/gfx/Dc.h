#pragma once
// A memory drawing context: draws into the bitmap selected into it, with the
// selected font, text colour, background mode and stretching mode.
//
// Coordinates given to the drawing operations are logical; the device position is
// logical + origin. Everything is clipped to the selected bitmap and, when set, to
// the clip rectangle (in device coordinates). A window system can therefore point a
// context at a window's surface, or at a part of a parent's surface with an origin
// and a clip rectangle.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Icon.h"
#include "platform/gfx/Types.h"

namespace gfx {

class Dc {
public:
    Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    // Selection: each returns what was selected before (nullptr for none).
    Bitmap* SelectBitmap(Bitmap* bitmap);
    const Font* SelectFont(const Font* font);
    Bitmap* GetBitmap() const { return m_bitmap; }
    const Font* GetFont() const { return m_font; }

    Color SetTextColor(Color c);
    Color GetTextColor() const { return m_textColor; }
    Color SetBkColor(Color c);
    Color GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);  // TRANSPARENT or OPAQUE; anything else is refused (returns 0)
    int GetBkMode() const { return m_bkMode; }
    int SetStretchBltMode(int mode);  // 1..4; anything else is refused (returns 0)
    int GetStretchBltMode() const { return m_stretchMode; }

    // Device origin: device = logical + origin. Returns the previous origin.
    Point SetOrigin(Point origin);
    Point GetOrigin() const { return m_origin; }
    // Clip rectangle in device coordinates; nullopt = the whole bitmap.
    void SetClipRect(std::optional<Rect> deviceRect);
    std::optional<Rect> GetClipRect() const { return m_clip; }

    // Block copy (SRCCOPY only). Returns false when either context has no bitmap
    // or the operation is not supported.
    bool BitBlt(int x, int y, int width, int height, const Dc& src, int srcX, int srcY, uint32_t rop = SRCCOPY);
    // Stretched copy: HALFTONE averages the covered source area, the other modes take
    // the nearest source pixel. Negative sizes are refused.
    bool StretchBlt(int x, int y, int width, int height, const Dc& src, int srcX, int srcY, int srcWidth, int srcHeight,
                    uint32_t rop = SRCCOPY);
    // Stretched copy by nearest pixel that leaves out every source pixel of `key`.
    bool TransparentBlt(int x, int y, int width, int height, const Dc& src, int srcX, int srcY, int srcWidth,
                        int srcHeight, Color key);

    void FillSolidRect(const Rect& r, Color c);
    Color GetPixel(int x, int y) const;  // logical coordinates; black outside
    void SetPixel(int x, int y, Color c);

    // Draws code page 936 text; returns the height of the drawn text (0 on failure).
    // With DT_CALCRECT nothing is drawn and rect's right/bottom are set to the extent.
    int DrawFormattedText(std::string_view textCp936, Rect& rect, unsigned flags);
    int DrawTextUtf32(std::u32string_view text, Rect& rect, unsigned flags);
    // Extent of one line of text (no prefix processing) with the selected font.
    Size GetTextExtent(std::string_view textCp936) const;
    // Draws the icon image that suits the system icon size (32 x 32), blended by its opacity.
    bool DrawIcon(int x, int y, const Icon& icon);
    // Draws an icon image for a given size (for taskbar-sized or small icons).
    bool DrawIconEx(int x, int y, const Icon& icon, int size);

private:
    struct Line;
    Rect DeviceClip() const;
    // The picture a copy from `src` reads: a copy within one picture reads from a
    // snapshot (kept in `snapshot`) so overlapping areas stay right.
    const Bitmap* CopySource(const Dc& src, Bitmap& snapshot) const;
    bool HasSurface() const { return m_bitmap && !m_bitmap->IsEmpty(); }
    void BlendPixelDevice(int dx, int dy, Color c, uint8_t coverage);
    void DrawLine(const Line& line, int x, int baseline, const Rect& clipLogical);

    Bitmap* m_bitmap = nullptr;
    const Font* m_font = nullptr;
    Color m_textColor = Rgb(0, 0, 0);
    Color m_bkColor = Rgb(255, 255, 255);
    int m_bkMode = OPAQUE;
    int m_stretchMode = BLACKONWHITE;
    Point m_origin{};
    std::optional<Rect> m_clip;
};

}  // namespace gfx
