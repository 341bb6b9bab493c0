/*
 * Turns a point size into pixels and passes metric and glyph requests on to the face source
 * obtained at construction.
 */
#include "platform/gfx/Font.h"

#include "platform/gfx/FontFace.h"

namespace gfx {

namespace {
// Adding half of 72 rounds to nearest: 9 points give 900 / 72 = 12, 10 points give 13.
int PointsToPixels(int points) { return points <= 0 ? 0 : (points * 96 + 36) / 72; }
}  // namespace

Font::Font(std::string faceCp936, int pointSize, int weight)
    : m_face(std::move(faceCp936)),
      m_pointSize(pointSize),
      m_weight(weight),
      m_pixelSize(PointsToPixels(pointSize)),
      m_source(FontFace::Get(m_face, m_pixelSize)) {}

int Font::Ascent() const { return m_source->Ascent(); }
int Font::Descent() const { return m_source->Descent(); }
bool Font::IsUsable() const { return m_source->IsUsable(); }
const Glyph& Font::GetGlyph(char32_t c) const { return m_source->GetGlyph(c); }

}  // namespace gfx
