/*
 * Keeps a picture in one packed byte buffer and reads, writes and fills it within its bounds. A
 * refused size leaves width and height at 0, so every position then counts as outside and the
 * fills do nothing.
 */
#include "platform/gfx/Bitmap.h"

#include <algorithm>

namespace gfx {

namespace {
// Pictures beyond this are refused (left empty) rather than allocated.
constexpr int64_t kMaxDimension = 32767;
constexpr int64_t kMaxBytes = int64_t(256) << 20;

bool AcceptableSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return false;
    // Multiplied in 64 bits because the product can exceed an int: 10000 x 10000 needs 300,000,000
    // bytes, over the limit of 268,435,456, and is refused although both sides pass.
    return int64_t(width) * height * 3 <= kMaxBytes;
}
}  // namespace

Bitmap::Bitmap(int width, int height, Color fill) {
    if (!AcceptableSize(width, height)) return;
    m_width = width;
    m_height = height;
    m_pixels.resize(size_t(width) * size_t(height) * 3);
    Fill(fill);
}

Color Bitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Rgb(0, 0, 0);
    const uint8_t* p = Row(y) + size_t(x) * 3;
    return Rgb(p[2], p[1], p[0]);
}

void Bitmap::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    uint8_t* p = Row(y) + size_t(x) * 3;
    p[0] = BlueOf(c);
    p[1] = GreenOf(c);
    p[2] = RedOf(c);
}

void Bitmap::Fill(Color c) { FillRect(Rect{0, 0, m_width, m_height}, c); }

void Bitmap::FillRect(const Rect& r, Color c) {
    // Row() checks nothing, so this clipping is what keeps the writes below inside the buffer.
    const Rect clipped = r.Intersect(Rect{0, 0, m_width, m_height});
    if (clipped.IsEmpty()) return;
    const uint8_t bgr[3] = {BlueOf(c), GreenOf(c), RedOf(c)};
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        uint8_t* p = Row(y) + size_t(clipped.left) * 3;
        for (int x = clipped.left; x < clipped.right; ++x, p += 3) std::copy(bgr, bgr + 3, p);
    }
}

}  // namespace gfx
