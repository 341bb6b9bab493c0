#pragma once
// Puts a drawing context back as it was when the guard was made: the selected bitmap
// and font, the text and background colours and modes, and the stretching mode. For
// code that selects into a context it does not own, or that must not leave a context
// pointing at a bitmap that goes away first.
#include "platform/gfx/Dc.h"

namespace gfx {

class DcStateGuard {
public:
    explicit DcStateGuard(Dc& dc);
    ~DcStateGuard();
    DcStateGuard(const DcStateGuard&) = delete;
    DcStateGuard& operator=(const DcStateGuard&) = delete;

private:
    Dc& m_dc;
    Bitmap* m_bitmap;
    const Font* m_font;
    Color m_textColor;
    Color m_bkColor;
    int m_bkMode;
    int m_stretchMode;
};

}  // namespace gfx
