/*
 * Checks text drawing with a 12-pixel Song font: metrics, clipping, line breaks, ampersand
 * prefixes, centring, background and measuring. Glyph shapes are not stored anywhere; most tests
 * draw twice by different routes and require equal pictures, or count pixels that differ from the
 * paper colour. The fixture skips its tests when the font cannot be used.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/Dc.h"
#include "platform/gfx/Font.h"

namespace {

using gfx::Bitmap;
using gfx::Color;
using gfx::Rgb;

const Color kPaper = Rgb(250, 240, 230);
// Two bytes a character, written as escapes so that the strings do not depend on the encoding of
// the source file.
const char* const kSongFace = "\xCB\xCE\xCC\xE5";  // 宋体
const char* const kCancel = "\xC8\xA1\xCF\xFB";    // 取消

#ifdef _WIN32
// Windows draws with the system's 宋体, or without it (as under Wine) with the bitmap font shipped
// beside the program: the face is never missing there.
TEST(SongFont, IsAlwaysThereOnWindows) {
    gfx::Font font{kSongFace, 9};
    EXPECT_TRUE(font.IsUsable());
    EXPECT_EQ(font.PixelSize(), 12);
}
#endif

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests may rely on a usable
        // font. PrefixTest inherits this.
        if (!font.IsUsable()) GTEST_SKIP() << "the 12-pixel Song font is not installed";
    }

    // Draws text into a fresh picture and returns it.
    Bitmap Draw(const std::string& text, gfx::Rect rect, unsigned flags, int w = 120, int h = 30,
                int bkMode = gfx::TRANSPARENT) {
        // Paper, black text and blue background are three distinct colours, so each pixel of the
        // result tells which of them it came from. The rectangle is taken by value because
        // DrawFormattedText can write to the one it is given.
        Bitmap picture(w, h, kPaper);
        gfx::Dc dc;
        dc.SelectBitmap(&picture);
        dc.SelectFont(&font);
        dc.SetBkMode(bkMode);
        dc.SetBkColor(Rgb(0, 0, 255));
        dc.SetTextColor(Rgb(0, 0, 0));
        dc.DrawFormattedText(text, rect, flags);
        return picture;
    }

    // Counts everything that is not paper, so an opaque background would count as well. Right and
    // bottom are exclusive, and areas that share an edge do not count a pixel twice.
    static int InkCount(const Bitmap& b, const gfx::Rect& area) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += b.GetPixel(x, y) != kPaper;
        return n;
    }

    gfx::Font font{kSongFace, 9};
};

TEST_F(TextTest, SongNinePointIsTwelvePixelsHigh) {
    // Nine points at 96 dots per inch: 9 * 96 / 72 = 12.
    EXPECT_EQ(font.PixelSize(), 12);
    EXPECT_EQ(font.LineHeight(), 12);
    // A Chinese character is as wide as it is high, so the two in kCancel take 24 pixels; later
    // tests rely on that.
    EXPECT_EQ(font.Advance(U'\u53D6'), 12);
}

TEST_F(TextTest, InkIsTheTextColourOnly) {
    Bitmap b = Draw(kCancel, {0, 0, 120, 30}, gfx::DT_SINGLELINE);
    int ink = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const Color c = b.GetPixel(x, y);
            if (c == kPaper) continue;
            ++ink;
            // Exactly black, so smoothed edges in grey would fail.
            ASSERT_EQ(c, Rgb(0, 0, 0));
            ASSERT_LT(x, 24);
            ASSERT_LT(y, 12);
        }
    // Without a minimum, a blank picture would pass the loop.
    EXPECT_GT(ink, 20);
}

TEST_F(TextTest, ClippedAtTheRightEdgeOfTheRectangle) {
    const std::string longText = "WWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    Bitmap b = Draw(longText, {2, 2, 50, 14}, gfx::DT_SINGLELINE);
    // Right and bottom are exclusive: column 50 and row 14 are the first that must stay empty.
    EXPECT_EQ(InkCount(b, {50, 0, 120, 30}), 0);
    EXPECT_EQ(InkCount(b, {0, 14, 120, 30}), 0);
    EXPECT_GT(InkCount(b, {45, 2, 50, 14}), 0);  // text runs up to the edge
}

TEST_F(TextTest, LineBreaksDoNotStartANewLine) {
    // Both characters of the break vanish without leaving a gap.
    EXPECT_EQ(Draw("ab\r\ncd", {0, 0, 120, 30}, gfx::DT_SINGLELINE), Draw("abcd", {0, 0, 120, 30}, gfx::DT_SINGLELINE));
}

TEST_F(TextTest, WithoutSingleLineBreaksStartLines) {
    Bitmap b = Draw("ab\ncd", {0, 0, 120, 30}, 0);
    // The second line starts one line height down, in rows 12 to 23.
    EXPECT_GT(InkCount(b, {0, 12, 120, 24}), 0);
}

// Pairs a string containing prefixes with the plain string that should look the same.
struct PrefixCase {
    const char* drawn;
    unsigned flags;
    const char* sameAs;  // drawn with DT_NOPREFIX
};
void PrintTo(const PrefixCase& c, std::ostream* os) { *os << '"' << c.drawn << "\" flags " << c.flags; }

// The parameter interface is mixed in on its own because TextTest already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class PrefixTest : public TextTest, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(PrefixTest, AmpersandsAreProcessed) {
    const PrefixCase& c = GetParam();
    EXPECT_EQ(Draw(c.drawn, {0, 0, 120, 30}, c.flags | gfx::DT_SINGLELINE),
              Draw(c.sameAs, {0, 0, 120, 30}, gfx::DT_SINGLELINE | gfx::DT_NOPREFIX))
        << c.drawn;
}

// Each doubled ampersand draws one, so four draw two. A lone one at the end disappears. With
// DT_HIDEPREFIX the mark is removed and no underline is drawn, which is why the result can equal
// plain "ab".
INSTANTIATE_TEST_SUITE_P(Prefixes, PrefixTest,
                         ::testing::Values(PrefixCase{"a&&b", 0, "a&b"}, PrefixCase{"&&&&", 0, "&&"},
                                           PrefixCase{"ab&", 0, "ab"}, PrefixCase{"a&b", gfx::DT_NOPREFIX, "a&b"},
                                           PrefixCase{"a&b", gfx::DT_HIDEPREFIX, "ab"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(TextTest, SingleAmpersandUnderlinesTheNextCharacter) {
    Bitmap marked = Draw("a&bc", {0, 0, 120, 30}, gfx::DT_SINGLELINE);
    Bitmap plain = Draw("abc", {0, 0, 120, 30}, gfx::DT_SINGLELINE);
    const int a = font.Advance(U'a'), b = font.Advance(U'b');
    // The text starts at y = 0, so the underline's row is counted from the top of the picture.
    const int row = font.Ascent() + 1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            // The line spans the full advance of b and nothing else. Everywhere else the pictures
            // must match, which also proves that the ampersand takes up no width.
            const bool underline = y == row && x >= a && x < a + b;
            ASSERT_EQ(marked.GetPixel(x, y), underline ? Rgb(0, 0, 0) : plain.GetPixel(x, y)) << x << "," << y;
        }
}

TEST_F(TextTest, CentredTextSitsInTheMiddle) {
    // 24 x 12 pixels of text centred in 65 x 22 start at ((65 - 24) / 2, (22 - 12) / 2).
    Bitmap centred = Draw(kCancel, {0, 0, 65, 22}, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE, 65, 22);
    // Integer division drops the half: 41 / 2 = 20 and 10 / 2 = 5.
    Bitmap placed = Draw(kCancel, {20, 5, 65, 22}, gfx::DT_SINGLELINE, 65, 22);
    EXPECT_EQ(centred, placed);
    // Moved by (1, 1), as a pressed button does.
    Bitmap moved = Draw(kCancel, {1, 1, 66, 23}, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE, 65, 22);
    // The rectangle keeps its size of 65 x 22, so the start simply moves to (1 + 20, 1 + 5), even
    // though its far edges now lie outside the picture.
    EXPECT_EQ(moved, Draw(kCancel, {21, 6, 65, 22}, gfx::DT_SINGLELINE, 65, 22));
}

TEST_F(TextTest, OpaqueModeFillsTheTextCell) {
    Bitmap b = Draw("ab", {3, 4, 120, 30}, gfx::DT_SINGLELINE, 120, 30, gfx::OPAQUE);
    // The cell is as wide as the advances and 12 rows high, from y = 4 up to but not including 16.
    // It does not extend to the rest of the rectangle.
    const int width = font.Advance(U'a') + font.Advance(U'b');
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool cell = x >= 3 && x < 3 + width && y >= 4 && y < 16;
            const Color c = b.GetPixel(x, y);
            if (cell)
                ASSERT_TRUE(c == Rgb(0, 0, 255) || c == Rgb(0, 0, 0)) << x << "," << y;
            else
                ASSERT_EQ(c, kPaper) << x << "," << y;
        }
}

TEST_F(TextTest, EmptyTextDrawsNothingAndCalcRectMeasures) {
    EXPECT_EQ(Draw("", {0, 0, 120, 30}, gfx::DT_SINGLELINE), Bitmap(120, 30, kPaper));
    gfx::Dc dc;
    dc.SelectFont(&font);
    gfx::Rect r{5, 5, 6, 6};
    // Measuring works with no picture selected. The return value is the height, and the rectangle
    // is resized from its top left corner: 5 + 24 = 29 and 5 + 12 = 17.
    EXPECT_EQ(dc.DrawFormattedText(kCancel, r, gfx::DT_SINGLELINE | gfx::DT_CALCRECT), 12);
    EXPECT_EQ(r, (gfx::Rect{5, 5, 29, 17}));
    EXPECT_EQ(dc.GetTextExtent(kCancel), (gfx::Size{24, 12}));
}

TEST_F(TextTest, OriginAndClipRectApplyToText) {
    Bitmap direct = Draw(kCancel, {10, 5, 120, 30}, gfx::DT_SINGLELINE);
    Bitmap shifted(120, 30, kPaper);
    gfx::Dc dc;
    dc.SelectBitmap(&shifted);
    dc.SelectFont(&font);
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetOrigin({10, 5});
    // Shifted by the origin this is {10, 5, 120, 30}, the rectangle used for the direct drawing.
    gfx::Rect r{0, 0, 110, 25};
    dc.DrawFormattedText(kCancel, r, gfx::DT_SINGLELINE);
    EXPECT_EQ(shifted, direct);
    // Clipped to the first character's columns.
    Bitmap clipped(120, 30, kPaper);
    // Selecting another picture keeps the font, background mode and origin, so the text lands in
    // the same place. The clip rectangle is in picture coordinates: the first character fills
    // columns 10 to 21, and the second starts at 22.
    dc.SelectBitmap(&clipped);
    dc.SetClipRect(gfx::Rect{10, 0, 22, 30});
    dc.DrawFormattedText(kCancel, r, gfx::DT_SINGLELINE);
    EXPECT_EQ(InkCount(clipped, {22, 0, 120, 30}), 0);
    // Guards against a clip that removes everything.
    EXPECT_GT(InkCount(clipped, {10, 0, 22, 30}), 0);
}

}  // namespace
