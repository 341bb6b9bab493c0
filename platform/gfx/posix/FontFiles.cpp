#include <cstdlib>

#include "platform/gfx/FontFace.h"

namespace gfx {

namespace {
// The 12-pixel Song bitmap font stands in for "宋体" 9 pt; the outline Ming font
// covers every other size and any character the bitmap font lacks.
constexpr const char* kBitmapSong12 = "/usr/share/fonts/X11/misc/wenquanyi_9pt.pcf";
constexpr const char* kOutlineMing = "/usr/share/fonts/truetype/arphic/uming.ttc";
}  // namespace

std::vector<std::string> FontFilesFor(const std::string& /*faceCp936*/, int pixelSize) {
    if (pixelSize == 12) return {kBitmapSong12, kOutlineMing};
    return {kOutlineMing};
}

}  // namespace gfx
