/*
 * Picks an icon image by width in one pass that tracks three candidates. The result points into
 * the icon's own list, so adding images may invalidate it; an empty icon gives null.
 */
#include "platform/gfx/Icon.h"

namespace gfx {

const IconImage* Icon::BestImage(int size) const {
    const IconImage* exact = nullptr;
    const IconImage* larger = nullptr;
    const IconImage* largest = nullptr;
    // With widths 16, 32 and 48, a request for 24 returns 32 and one for 64 returns 48.
    for (const IconImage& image : m_images) {
        const int s = image.Width();
        if (s == size && (!exact || image.bitCount > exact->bitCount)) exact = &image;
        if (s > size && (!larger || s < larger->Width())) larger = &image;
        if (!largest || s > largest->Width()) largest = &image;
    }
    if (exact) return exact;
    if (larger) return larger;
    return largest;
}

}  // namespace gfx
