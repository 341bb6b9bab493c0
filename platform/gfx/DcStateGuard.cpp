/*
 * Saves a context's selections and modes and puts them back on destruction; the context and the
 * bitmap and font selected at the start must outlive the guard.
 */
#include "platform/gfx/DcStateGuard.h"

namespace gfx {

DcStateGuard::DcStateGuard(Dc& dc)
    : m_dc(dc),
      m_bitmap(dc.GetBitmap()),
      m_font(dc.GetFont()),
      m_textColor(dc.GetTextColor()),
      m_bkColor(dc.GetBkColor()),
      m_bkMode(dc.GetBkMode()),
      m_stretchMode(dc.GetStretchBltMode()) {}

DcStateGuard::~DcStateGuard() {
    m_dc.SelectBitmap(m_bitmap);
    m_dc.SelectFont(m_font);
    m_dc.SetTextColor(m_textColor);
    m_dc.SetBkColor(m_bkColor);
    m_dc.SetBkMode(m_bkMode);
    m_dc.SetStretchBltMode(m_stretchMode);
}

}  // namespace gfx
