/*
 * Renders copies, fills, text and icons into the bitmap selected at the time of the call. A
 * drawing call shifts logical coordinates by the origin, cuts the target down to DeviceClip() and
 * writes only what is left. Scaled copies find their source pixels from the offset within the
 * uncut target, so clipping does not shift the image. Text is converted to UTF-32, laid out as
 * Line records and handed to DrawLine, which blends the glyph coverage into the bitmap. Bitmaps
 * and fonts are borrowed, so they must outlive their selection.
 */
#include "platform/gfx/Dc.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/text/Text.h"

namespace gfx {

namespace {

// One source pixel's share of a destination pixel along one axis (HALFTONE).
struct Tap {
    int index;
    // Relative share only: users divide by the sum of the weights, so it needs no fixed scale.
    int64_t weight;
};

// For destination pixel i of `count`, the source pixels of the span [start, start+span)
// it covers and by how much; units: 1 source pixel = `count`.
void AppendAreaTaps(std::vector<Tap>& taps, int i, int count, int start, int span) {
    // Scaling both axes by `count` keeps the shares whole numbers. With span 3 and count 2, pixel
    // 0 covers 0 to 3 and takes source pixel 0 with weight 2 and pixel 1 with weight 1; pixel 1
    // covers 3 to 6 and takes pixel 1 with weight 1 and pixel 2 with weight 2. The weights of one
    // destination pixel add up to span.
    const int64_t from = int64_t(i) * span, to = int64_t(i + 1) * span;
    for (int64_t k = from / count; k * count < to; ++k) {
        const int64_t overlap = std::min(to, (k + 1) * count) - std::max(from, k * count);
        if (overlap > 0) taps.push_back({int(start + k), overlap});
    }
}

int NearestSource(int i, int count, int start, int span) {
    // Takes the source pixel under the centre of destination pixel i, hence 2i + 1 over 2 * count.
    // Shrinking 6 pixels to 2 picks 1 and 4; enlarging 2 to 4 picks 0, 0, 1, 1. For i from 0 to
    // count - 1 the result stays within the span.
    return start + int((int64_t(2 * i + 1) * span) / (int64_t(2) * count));
}

// The taps of every destination pixel along one axis, kept in one flat list (a stretch
// is drawn on every frame, and a list per pixel cost more than the drawing):
// pixel p uses taps[first[p]] up to taps[first[p + 1]].
struct AxisTaps {
    std::vector<Tap> taps;
    std::vector<size_t> first;

    // Destination pixels [from, to) of a stretch that starts at `origin` and is `count` wide.
    AxisTaps(int from, int to, int origin, int count, int start, int span, bool halftone) {
        // One slot more than there are pixels, for the closing entry that End() reads for the last
        // pixel.
        first.reserve(size_t(std::max(to - from, 0)) + 1);
        for (int d = from; d < to; ++d) {
            first.push_back(taps.size());
            // Counted from the start of the whole stretch and not from `from`, so a partly clipped
            // picture samples the same source pixels as an unclipped one.
            const int i = d - origin;
            if (halftone) {
                AppendAreaTaps(taps, i, count, start, span);
            } else {
                taps.push_back({NearestSource(i, count, start, span), 1});
            }
        }
        first.push_back(taps.size());
    }
    // p counts from the first pixel of the clipped range, not from the origin of the stretch.
    const Tap* Begin(size_t p) const { return taps.data() + first[p]; }
    const Tap* End(size_t p) const { return taps.data() + first[p + 1]; }
};

uint8_t Blend(uint8_t over, uint8_t under, uint8_t coverage) {
    // Adding 127 rounds to nearest. Colour 100 over 200 at coverage 51 gives (5100 + 40800 + 127)
    // / 255 = 180; coverage 255 yields exactly `over` and 0 exactly `under`.
    return uint8_t((over * coverage + under * (255 - coverage) + 127) / 255);
}

const Font& DefaultFont() {
    static const Font font;  // the system's dialog font stands in when none is selected
    return font;
}

// Characters from here up, where the CJK blocks of Unicode begin, may be wrapped before or after
// without a space.
bool IsWideBreakable(char32_t c) { return c >= 0x2E80; }

}  // namespace

// A laid-out line: characters after prefix processing, which ones are underlined,
// and the width in pixels.
struct Dc::Line {
    std::u32string chars;
    // Runs parallel to chars, one flag per character; whatever cuts or extends one must do the
    // same to the other and keep width in step.
    std::vector<bool> underline;
    int width = 0;
};

Dc::Dc() = default;

Bitmap* Dc::SelectBitmap(Bitmap* bitmap) { return std::exchange(m_bitmap, bitmap); }
const Font* Dc::SelectFont(const Font* font) { return std::exchange(m_font, font); }
// Only the three colour bytes are kept, so a value with a set high byte reads back without it.
Color Dc::SetTextColor(Color c) { return std::exchange(m_textColor, c & 0xFFFFFF); }
Color Dc::SetBkColor(Color c) { return std::exchange(m_bkColor, c & 0xFFFFFF); }

int Dc::SetBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(m_bkMode, mode);
}

int Dc::SetStretchBltMode(int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return std::exchange(m_stretchMode, mode);
}

Point Dc::SetOrigin(Point origin) { return std::exchange(m_origin, origin); }
// Held in device coordinates, so a later SetOrigin() moves the drawing but not the clip.
void Dc::SetClipRect(std::optional<Rect> deviceRect) { m_clip = deviceRect; }

Rect Dc::DeviceClip() const {
    // An empty rectangle stands for "no surface", which lets callers that test the clip skip a
    // separate check for a bitmap.
    if (!HasSurface()) return Rect{};
    Rect bounds{0, 0, m_bitmap->Width(), m_bitmap->Height()};
    return m_clip ? bounds.Intersect(*m_clip) : bounds;
}

const Bitmap* Dc::CopySource(const Dc& src, Bitmap& snapshot) const {
    // Both contexts must have a surface by now. The snapshot belongs to the caller, so the
    // returned pointer lasts only as long as the caller's local bitmap.
    if (src.m_bitmap != m_bitmap) return src.m_bitmap;
    snapshot = *src.m_bitmap;
    return &snapshot;
}

bool Dc::BitBlt(int x, int y, int width, int height, const Dc& src, int srcX, int srcY, uint32_t rop) {
    if (rop != SRCCOPY || !HasSurface() || !src.HasSurface()) return false;
    if (width <= 0 || height <= 0) return true;
    Bitmap snapshot;
    const Bitmap* source = CopySource(src, snapshot);
    Rect target{x + m_origin.x, y + m_origin.y, x + m_origin.x + width, y + m_origin.y + height};
    // Adding the shift to a device position gives the source position. With the target at column
    // 10 and the source at column 3 the shift is -7, so the source picture can only reach device
    // columns from 7 on.
    const int shiftX = srcX + src.m_origin.x - target.left, shiftY = srcY + src.m_origin.y - target.top;
    // Only destination pixels whose source lies inside the source picture are written.
    const Rect sourceArea{-shiftX, -shiftY, source->Width() - shiftX, source->Height() - shiftY};
    // After this cut both the source and the destination rows are within their pictures, which the
    // unchecked memcpy below relies on.
    const Rect area = target.Intersect(DeviceClip()).Intersect(sourceArea);
    if (area.IsEmpty()) return true;
    for (int dy = area.top; dy < area.bottom; ++dy) {
        const uint8_t* from = source->Row(dy + shiftY) + size_t(area.left + shiftX) * 3;
        std::memcpy(m_bitmap->Row(dy) + size_t(area.left) * 3, from, size_t(area.Width()) * 3);
    }
    return true;
}

bool Dc::StretchBlt(int x, int y, int width, int height, const Dc& src, int srcX, int srcY, int srcWidth, int srcHeight,
                    uint32_t rop) {
    if (rop != SRCCOPY || !HasSurface() || !src.HasSurface()) return false;
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return false;
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return true;
    // Equal sizes need no resampling, so the row copy gives the same pixels at less cost.
    if (width == srcWidth && height == srcHeight) return BitBlt(x, y, width, height, src, srcX, srcY, rop);
    Bitmap snapshot;
    const Bitmap* source = CopySource(src, snapshot);
    const Rect target{x + m_origin.x, y + m_origin.y, x + m_origin.x + width, y + m_origin.y + height};
    const Rect area = target.Intersect(DeviceClip());
    if (area.IsEmpty()) return true;
    const int sx = srcX + src.m_origin.x, sy = srcY + src.m_origin.y;
    const bool halftone = m_stretchMode == HALFTONE;
    // The two axes are independent, so their taps are worked out once per column and once per row
    // and combined for each pixel.
    const AxisTaps columns(area.left, area.right, target.left, width, sx, srcWidth, halftone);
    const AxisTaps rows(area.top, area.bottom, target.top, height, sy, srcHeight, halftone);
    for (int r = 0; r < area.Height(); ++r) {
        uint8_t* out = m_bitmap->Row(area.top + r) + size_t(area.left) * 3;
        for (int c = 0; c < area.Width(); ++c, out += 3) {
            int64_t sum[3] = {0, 0, 0}, total = 0;
            for (const Tap* row = rows.Begin(size_t(r)); row != rows.End(size_t(r)); ++row) {
                // The source rectangle may reach beyond the source picture; such taps are dropped
                // and do not count in total.
                if (row->index < 0 || row->index >= source->Height()) continue;
                const uint8_t* line = source->Row(row->index);
                for (const Tap* col = columns.Begin(size_t(c)); col != columns.End(size_t(c)); ++col) {
                    if (col->index < 0 || col->index >= source->Width()) continue;
                    // The area share is the product of both axis shares. Reducing 3 x 3 to 2 x 2
                    // gives each pixel weights that add up to 9; in nearest mode the only weight
                    // is 1.
                    const int64_t w = row->weight * col->weight;
                    const uint8_t* p = line + size_t(col->index) * 3;
                    sum[0] += p[0] * w;
                    sum[1] += p[1] * w;
                    sum[2] += p[2] * w;
                    total += w;
                }
            }
            if (total == 0) continue;  // nothing of the source lies under this pixel
            // Dividing by the weight actually gathered keeps pixels at the source's edge from
            // darkening; half of total is added to round to nearest.
            for (int k = 0; k < 3; ++k) out[k] = uint8_t((sum[k] + total / 2) / total);
        }
    }
    return true;
}

bool Dc::TransparentBlt(int x, int y, int width, int height, const Dc& src, int srcX, int srcY, int srcWidth,
                        int srcHeight, Color key) {
    if (!HasSurface() || !src.HasSurface()) return false;
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return false;
    Bitmap snapshot;
    const Bitmap* source = CopySource(src, snapshot);
    const Rect target{x + m_origin.x, y + m_origin.y, x + m_origin.x + width, y + m_origin.y + height};
    const Rect area = target.Intersect(DeviceClip());
    const int sx = srcX + src.m_origin.x, sy = srcY + src.m_origin.y;
    for (int dy = area.top; dy < area.bottom; ++dy) {
        // Nearest pixel whatever the stretching mode: an average of key and picture colours would
        // no longer equal the key and would leave a fringe.
        const int from_y = NearestSource(dy - target.top, height, sy, srcHeight);
        if (from_y < 0 || from_y >= source->Height()) continue;
        for (int dx = area.left; dx < area.right; ++dx) {
            const int from_x = NearestSource(dx - target.left, width, sx, srcWidth);
            if (from_x < 0 || from_x >= source->Width()) continue;
            const Color c = source->GetPixel(from_x, from_y);
            if (c != (key & 0xFFFFFF)) m_bitmap->SetPixel(dx, dy, c);
        }
    }
    return true;
}

void Dc::FillSolidRect(const Rect& r, Color c) {
    if (!HasSurface()) return;
    Rect device = r;
    device.Offset(m_origin.x, m_origin.y);
    m_bitmap->FillRect(device.Intersect(DeviceClip()), c);
}

Color Dc::GetPixel(int x, int y) const {
    if (!HasSurface()) return Rgb(0, 0, 0);
    // Only the bitmap's bounds apply here; unlike drawing, reading ignores the clip rectangle.
    return m_bitmap->GetPixel(x + m_origin.x, y + m_origin.y);
}

void Dc::SetPixel(int x, int y, Color c) {
    const Point p{x + m_origin.x, y + m_origin.y};
    if (DeviceClip().Contains(p)) m_bitmap->SetPixel(p.x, p.y, c);
}

void Dc::BlendPixelDevice(int dx, int dy, Color c, uint8_t coverage) {
    if (coverage == 0) return;
    // Row() does no range check, so callers must pass a position already inside DeviceClip().
    uint8_t* p = m_bitmap->Row(dy) + size_t(dx) * 3;
    p[0] = Blend(BlueOf(c), p[0], coverage);
    p[1] = Blend(GreenOf(c), p[1], coverage);
    p[2] = Blend(RedOf(c), p[2], coverage);
}

namespace {

// Applies mnemonic prefixes: "&x" shows x underlined, "&&" shows "&", a final lone "&"
// shows nothing. Control characters take no room (a line break never starts a new line
// here; the caller splits lines first where that is wanted).
void AppendVisible(std::u32string_view text, unsigned flags, std::u32string& chars, std::vector<bool>& underline) {
    const bool prefixes = !(flags & DT_NOPREFIX);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        bool marked = false;
        if (prefixes && c == U'&') {
            if (i + 1 >= text.size()) break;
            // The prefix is consumed and the next character takes its place, so "A&&B" becomes
            // "A&B" and "&File" becomes "File" with F marked. DT_HIDEPREFIX still removes the "&"
            // and only drops the mark.
            c = text[++i];
            marked = c != U'&' && !(flags & DT_HIDEPREFIX);
        }
        if (c < 0x20 && !(c == U'\t' && (flags & DT_EXPANDTABS))) continue;
        chars.push_back(c);
        underline.push_back(marked);
    }
}

int Advance(const Font& font, char32_t c) {
    // Layout and drawing both measure through this function, so a tab is 8 zeros wide in each and
    // the pen agrees with the line width.
    if (c == U'\t') return 8 * font.Advance(U'0');
    return font.Advance(c);
}

}  // namespace

int Dc::DrawFormattedText(std::string_view textCp936, Rect& rect, unsigned flags) {
    return DrawTextUtf32(text::ToUtf32(textCp936), rect, flags);
}

int Dc::DrawTextUtf32(std::u32string_view text, Rect& rect, unsigned flags) {
    const Font& font = m_font ? *m_font : DefaultFont();
    const int lineHeight = font.LineHeight();
    // Split into lines: one for DT_SINGLELINE, else at line breaks and, with
    // DT_WORDBREAK, where the next word would cross the right edge.
    std::vector<Line> lines;
    auto addLine = [&](std::u32string_view part) {
        Line line;
        // Prefixes are resolved before measuring, so a removed "&" adds nothing to the width and
        // wrapping sees only visible characters.
        AppendVisible(part, flags, line.chars, line.underline);
        for (char32_t c : line.chars) line.width += Advance(font, c);
        lines.push_back(std::move(line));
    };
    if (flags & DT_SINGLELINE) {
        addLine(text);
    } else {
        size_t start = 0;
        // Running to i == size() adds the piece after the last break. Empty text therefore gives
        // one empty line, and "a\n" gives two lines.
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != U'\n' && text[i] != U'\r') continue;
            addLine(text.substr(start, i - start));
            // Steps over the second half of "\r\n", which would otherwise add an empty line.
            if (i + 1 < text.size() && text[i] == U'\r' && text[i + 1] == U'\n') ++i;
            start = i + 1;
        }
        if (flags & DT_WORDBREAK) {
            std::vector<Line> wrapped;
            for (Line& line : lines) {
                Line current;
                size_t lastBreak = 0;  // chars in `current` up to the last break opportunity
                for (size_t k = 0; k < line.chars.size(); ++k) {
                    const char32_t c = line.chars[k];
                    const int w = Advance(font, c);
                    // A space never starts a new line but hangs at the end of the current one. The
                    // test for an empty line lets a character wider than the rectangle stand alone
                    // instead of leaving an empty line before it.
                    if (current.width + w > rect.Width() && !current.chars.empty() && c != U' ') {
                        Line rest;
                        // Cuts after the last break, or in mid-word when there was none. At 10
                        // pixels per character and a width of 50, "ab cdef" overflows at "e":
                        // lastBreak is 3, "ab " is finished, and "cd" moves on to become "cdef".
                        size_t cut = lastBreak ? lastBreak : current.chars.size();
                        // A break is allowed directly before a wide character, so everything
                        // gathered so far stays on this line.
                        if (IsWideBreakable(c)) cut = current.chars.size();
                        rest.chars = current.chars.substr(cut);
                        rest.underline.assign(current.underline.begin() + long(cut), current.underline.end());
                        current.chars.resize(cut);
                        current.underline.resize(cut);
                        current.width = 0;
                        for (char32_t d : current.chars) current.width += Advance(font, d);
                        for (char32_t d : rest.chars) rest.width += Advance(font, d);
                        wrapped.push_back(std::move(current));
                        current = std::move(rest);
                        // What moved on lies behind the last break, so it holds no break of its
                        // own.
                        lastBreak = 0;
                    }
                    current.chars.push_back(c);
                    current.underline.push_back(line.underline[k]);
                    current.width += w;
                    if (c == U' ' || IsWideBreakable(c)) lastBreak = current.chars.size();
                }
                wrapped.push_back(std::move(current));
            }
            lines = std::move(wrapped);
        }
    }
    const int textHeight = lineHeight * int(lines.size());
    int maxWidth = 0;
    for (const Line& line : lines) maxWidth = std::max(maxWidth, line.width);
    // Leaves before the surface is needed, so text can be measured with no bitmap selected.
    if (flags & DT_CALCRECT) {
        rect.right = rect.left + maxWidth;
        rect.bottom = rect.top + textHeight;
        return textHeight;
    }
    int top = rect.top;
    // Vertical placement applies to single lines only. For a rectangle from 10 to 40 and a line
    // height of 16, centring gives top 17.
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            top = (rect.top + rect.bottom - lineHeight) / 2;
        else if (flags & DT_BOTTOM)
            top = rect.bottom - lineHeight;
    }
    if (HasSurface() && font.IsUsable()) {
        // The huge rectangle stands for "no limit" yet leaves room to add the origin without
        // overflow; DeviceClip() still bounds it.
        Rect clip = (flags & DT_NOCLIP) ? Rect{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30} : rect;
        clip.Offset(m_origin.x, m_origin.y);
        clip = clip.Intersect(DeviceClip());
        for (size_t n = 0; n < lines.size(); ++n) {
            const Line& line = lines[n];
            int x = rect.left;
            if (flags & DT_CENTER)
                x = (rect.left + rect.right - line.width) / 2;
            else if (flags & DT_RIGHT)
                x = rect.right - line.width;
            DrawLine(line, x, top + int(n) * lineHeight, clip);
        }
    }
    // Measured from the rectangle's top to the bottom of the text: in the centring example 17 + 16
    // - 10 = 23, not 16.
    if (flags & (DT_VCENTER | DT_BOTTOM)) return top + textHeight - rect.top;
    return textHeight;
}

// Draws one line whose cell starts at logical (x, lineTop), clipped to the device rectangle.
void Dc::DrawLine(const Line& line, int x, int lineTop, const Rect& clip) {
    if (clip.IsEmpty()) return;
    const Font& font = m_font ? *m_font : DefaultFont();
    const int left = x + m_origin.x, top = lineTop + m_origin.y;
    // The background goes first because the glyphs are blended over what is already in the bitmap.
    if (m_bkMode == OPAQUE)
        m_bitmap->FillRect(Rect{left, top, left + line.width, top + font.LineHeight()}.Intersect(clip), m_bkColor);
    const int baseline = top + font.Ascent();
    int pen = left;
    for (size_t i = 0; i < line.chars.size(); ++i) {
        const char32_t c = line.chars[i];
        const Glyph& glyph = font.GetGlyph(c);
        if (c != U'\t') {
            for (int gy = 0; gy < glyph.height; ++gy) {
                // glyph.top counts upwards from the baseline: with the baseline at 20 and top 9,
                // the first row lands on 11.
                const int dy = baseline - glyph.top + gy;
                if (dy < clip.top || dy >= clip.bottom) continue;
                for (int gx = 0; gx < glyph.width; ++gx) {
                    const int dx = pen + glyph.left + gx;
                    if (dx < clip.left || dx >= clip.right) continue;
                    BlendPixelDevice(dx, dy, m_textColor,
                                     glyph.coverage[size_t(gy) * size_t(glyph.width) + size_t(gx)]);
                }
            }
        }
        const int advance = Advance(font, c);
        if (line.underline[i]) {
            // The underline lies one pixel below the baseline and spans the full advance, so it
            // also covers the gap beside the glyph.
            const int uy = baseline + 1;
            if (uy >= clip.top && uy < clip.bottom)
                for (int dx = std::max(pen, clip.left); dx < std::min(pen + advance, clip.right); ++dx)
                    BlendPixelDevice(dx, uy, m_textColor, 255);
        }
        pen += advance;
    }
}

Size Dc::GetTextExtent(std::string_view textCp936) const {
    const Font& font = m_font ? *m_font : DefaultFont();
    int width = 0;
    // Control characters count as nothing and "&" counts as an ordinary character, so this can
    // differ from the width DT_CALCRECT reports.
    for (char32_t c : text::ToUtf32(textCp936)) width += c < 0x20 ? 0 : font.Advance(c);
    return {width, font.LineHeight()};
}

bool Dc::DrawIcon(int x, int y, const Icon& icon) { return DrawIconEx(x, y, icon, kSystemIconSize); }

bool Dc::DrawIconEx(int x, int y, const Icon& icon, int size) {
    const IconImage* image = icon.BestImage(size);
    if (!HasSurface() || !image || image->color.IsEmpty() || size <= 0) return false;
    const Rect target{x + m_origin.x, y + m_origin.y, x + m_origin.x + size, y + m_origin.y + size};
    const Rect area = target.Intersect(DeviceClip());
    for (int dy = area.top; dy < area.bottom; ++dy) {
        // The span starts at 0 and covers the whole image, so no source check is needed. A
        // 32-pixel image drawn at 16 uses rows 1, 3, 5 and so on to 31.
        const int sy = NearestSource(dy - target.top, size, 0, image->Height());
        for (int dx = area.left; dx < area.right; ++dx) {
            const int sx = NearestSource(dx - target.left, size, 0, image->Width());
            BlendPixelDevice(dx, dy, image->color.GetPixel(sx, sy), image->AlphaAt(sx, sy));
        }
    }
    return true;
}

}  // namespace gfx
