#pragma once
// An icon: several images of different sizes and colour depths, each a colour
// picture with a per-pixel opacity (from the AND mask or from the alpha channel).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/Bitmap.h"

namespace gfx {

struct IconImage {
    Bitmap color;
    std::vector<uint8_t> alpha;  // width*height, 0 transparent .. 255 opaque, rows top-down
    int bitCount = 32;           // colour depth the image was stored with (8 or 32)

    int Width() const { return color.Width(); }
    int Height() const { return color.Height(); }
    uint8_t AlphaAt(int x, int y) const { return alpha[size_t(y) * size_t(Width()) + size_t(x)]; }
};

class Icon {
public:
    Icon() = default;
    explicit Icon(std::vector<IconImage> images) : m_images(std::move(images)) {}

    const std::vector<IconImage>& Images() const { return m_images; }
    void AddImage(IconImage image) { m_images.push_back(std::move(image)); }
    bool IsEmpty() const { return m_images.empty(); }

    // The image that fits a square of `size` pixels best: an exact size with the
    // deepest colour first, else the smallest larger one, else the largest.
    const IconImage* BestImage(int size) const;

private:
    std::vector<IconImage> m_images;
};

// Icon size the system uses for DrawIcon (SM_CXICON / SM_CYICON).
constexpr int kSystemIconSize = 32;

}  // namespace gfx
