#pragma once
// A 24-bit device-independent picture: rows top-down, 3 bytes per pixel in the
// order blue, green, red, rows packed without padding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/Types.h"

namespace gfx {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = Rgb(0, 0, 0));

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Size GetSize() const { return {m_width, m_height}; }
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }

    // Out-of-range reads return black, out-of-range writes do nothing.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    void Fill(Color c);
    void FillRect(const Rect& r, Color c);  // clipped to the picture

    int Stride() const { return m_width * 3; }
    uint8_t* Row(int y) { return m_pixels.data() + size_t(y) * size_t(Stride()); }
    const uint8_t* Row(int y) const { return m_pixels.data() + size_t(y) * size_t(Stride()); }
    uint8_t* Data() { return m_pixels.data(); }
    const uint8_t* Data() const { return m_pixels.data(); }

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};

}  // namespace gfx
