/*
 * Checks how a stretched copy picks or mixes source pixels in the HALFTONE and COLORONCOLOR modes.
 * Two tests draw progress-bar-like pictures from narrow strips; a parameterized one stretches
 * single rows and compares them with colours worked out by hand. In each case the pictures are
 * selected into two Dcs and the mode is set on the destination, which is the one that does the
 * stretching.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/Dc.h"

namespace {

using gfx::Bitmap;
using gfx::Color;
using gfx::Rgb;

// One pixel wide and as tall as the list, so a horizontal stretch has a single source column to
// draw from.
Bitmap Column(const std::vector<Color>& colors) {
    Bitmap b(1, int(colors.size()));
    for (int y = 0; y < b.Height(); ++y) b.SetPixel(0, y, colors[size_t(y)]);
    return b;
}

Bitmap Row(const std::vector<Color>& colors) {
    Bitmap b(int(colors.size()), 1);
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, 0, colors[size_t(x)]);
    return b;
}

TEST(StretchBlt, HalftoneWidensAOneColumnGradientExactly) {
    // The twelve colours all differ and none wraps below zero: the last red is 163 - 99 = 64. A
    // row mixed with its neighbour would be noticed.
    std::vector<Color> gradient;
    for (int i = 0; i < 12; ++i)
        gradient.push_back(Rgb(uint8_t(0xA3 - 9 * i), uint8_t(0xDB - 5 * i), uint8_t(0xF8 - i)));
    Bitmap fill = Column(gradient);
    Bitmap bar(336, 14, Rgb(255, 255, 255));
    gfx::Dc src, dst;
    src.SelectBitmap(&fill);
    dst.SelectBitmap(&bar);
    dst.SetStretchBltMode(gfx::HALFTONE);
    // Height stays 12 to 12 while the width grows from 1 to 334. The bar keeps a white frame one
    // pixel wide, which also catches writes outside the target rectangle.
    ASSERT_TRUE(dst.StretchBlt(1, 1, 334, 12, src, 0, 0, 1, 12));
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 336; ++x) {
            const bool inner = x >= 1 && x <= 334 && y >= 1 && y <= 12;
            ASSERT_EQ(bar.GetPixel(x, y), inner ? gradient[size_t(y - 1)] : Rgb(255, 255, 255)) << x << "," << y;
        }
}

// The bar's track: 1-pixel edges, the middle pair stretched over the rest.
TEST(StretchBlt, TrackEdgesStayOnePixelWide) {
    const Color left = Rgb(255, 0, 0), middle = Rgb(0, 255, 0), right = Rgb(0, 0, 255);
    Bitmap track(4, 14);
    for (int y = 0; y < 14; ++y) {
        track.SetPixel(0, y, left);
        track.SetPixel(1, y, middle);
        track.SetPixel(2, y, middle);
        track.SetPixel(3, y, right);
    }
    // Width 3 leaves one pixel for the middle, so two source columns shrink into one; the other
    // widths enlarge them to 334 and 98.
    for (int width : {336, 3, 100}) {
        Bitmap bar(width, 14, Rgb(9, 9, 9));
        gfx::Dc src, dst;
        src.SelectBitmap(&track);
        dst.SelectBitmap(&bar);
        dst.SetStretchBltMode(gfx::HALFTONE);
        dst.StretchBlt(0, 0, 1, 14, src, 0, 0, 1, 14);
        // Only the two equal middle columns are sampled. If an edge colour leaked in, the pixels
        // beside the edges would differ from pure green.
        dst.StretchBlt(1, 0, width - 2, 14, src, 1, 0, 2, 14);
        dst.StretchBlt(width - 1, 0, 1, 14, src, 3, 0, 1, 14);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < width; ++x) {
                const Color expected = x == 0 ? left : x == width - 1 ? right : middle;
                ASSERT_EQ(bar.GetPixel(x, y), expected) << "width " << width << " at " << x << "," << y;
            }
    }
}

// One row stretched from the source's length to width pixels. The expected list needs exactly
// width entries, since the test indexes it by target column.
struct StretchCase {
    const char* name;
    int mode;
    std::vector<Color> source;
    int width;
    std::vector<Color> expected;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter by name.
void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class StretchRow : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchRow, SamplesAsTheModeSays) {
    const StretchCase& c = GetParam();
    Bitmap source = Row(c.source);
    // No expected list contains this colour, so a target pixel left unwritten fails.
    Bitmap target(c.width, 1, Rgb(1, 2, 3));
    gfx::Dc src, dst;
    src.SelectBitmap(&source);
    dst.SelectBitmap(&target);
    dst.SetStretchBltMode(c.mode);
    ASSERT_TRUE(dst.StretchBlt(0, 0, c.width, 1, src, 0, 0, source.Width(), 1));
    for (int x = 0; x < c.width; ++x) EXPECT_EQ(target.GetPixel(x, 0), c.expected[size_t(x)]) << c.name << " x=" << x;
}

const Color K = Rgb(0, 0, 0), W = Rgb(255, 255, 255), R = Rgb(200, 0, 0), B = Rgb(0, 0, 100);

// With halftone from 2 to 3, each target pixel spans 2/3 of a source pixel, and the middle one
// takes 1/3 from each side: half R and half B, (100, 0, 50). Black and white average to 127.5,
// rounded up to 128. Nearest from 4 to 2 samples at (0 + 0.5) * 2 = 1 and (1 + 0.5) * 2 = 3, so W
// and B. Tests are named by index because GoogleTest names cannot hold spaces or arrows.
INSTANTIATE_TEST_SUITE_P(
    Modes, StretchRow,
    ::testing::Values(StretchCase{"halftone 2->4 doubles", gfx::HALFTONE, {K, W}, 4, {K, K, W, W}},
                      StretchCase{"halftone 2->1 averages", gfx::HALFTONE, {K, W}, 1, {Rgb(128, 128, 128)}},
                      StretchCase{"halftone 2->3 shares the middle", gfx::HALFTONE, {R, B}, 3, {R, Rgb(100, 0, 50), B}},
                      StretchCase{
                          "halftone 4->2 pairs", gfx::HALFTONE, {K, W, R, B}, 2, {Rgb(128, 128, 128), Rgb(100, 0, 50)}},
                      StretchCase{"nearest 2->4", gfx::COLORONCOLOR, {K, W}, 4, {K, K, W, W}},
                      StretchCase{"nearest 4->2 takes centres", gfx::COLORONCOLOR, {K, W, R, B}, 2, {W, B}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(StretchBlt, RefusesNegativeSizesAndCopiesSameSizeExactly) {
    Bitmap source(2, 2, Rgb(5, 6, 7)), target(2, 2, Rgb(0, 0, 0));
    gfx::Dc src, dst;
    src.SelectBitmap(&source);
    dst.SelectBitmap(&target);
    // A negative width is refused, not drawn mirrored, and the target stays as it was.
    EXPECT_FALSE(dst.StretchBlt(0, 0, -2, 2, src, 0, 0, 2, 2));
    EXPECT_EQ(target.GetPixel(0, 0), Rgb(0, 0, 0));
    // No mode is set here, so the exact copy must hold in the Dc's initial mode.
    EXPECT_TRUE(dst.StretchBlt(0, 0, 2, 2, src, 0, 0, 2, 2));
    EXPECT_EQ(target, source);
}

}  // namespace
