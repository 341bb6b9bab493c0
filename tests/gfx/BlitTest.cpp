/*
 * Checks copying between pictures through two Dcs: plain, colour-keyed and stretched, and icon
 * drawing with opacity. The source picture encodes each pixel's own coordinates in its colour, so
 * a wrong offset shows up as a wrong colour. The destination starts white, which tells untouched
 * pixels from copied ones.
 */
#include <gtest/gtest.h>

#include "platform/gfx/Dc.h"

namespace {

using gfx::Bitmap;
using gfx::Color;
using gfx::Rgb;

// A picture whose every pixel tells where it came from.
Bitmap Numbered(int w, int h) {
    // Coordinates go into single bytes, so colours stay unique only up to 256 pixels a side.
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, Rgb(uint8_t(x), uint8_t(y), 7));
    return b;
}

class BlitTest : public ::testing::Test {
protected:
    void SetUp() override {
        src = Numbered(20, 10);
        dst = Bitmap(30, 20, Rgb(255, 255, 255));
        // The Dcs keep pointers to these members, which are declared first and so outlive them.
        srcDc.SelectBitmap(&src);
        dstDc.SelectBitmap(&dst);
    }
    Bitmap src, dst;
    gfx::Dc srcDc, dstDc;
};

TEST_F(BlitTest, CopiesTheRectanglePixelForPixel) {
    ASSERT_TRUE(dstDc.BitBlt(5, 6, 4, 3, srcDc, 2, 1));
    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x) {
            const bool inside = x >= 5 && x < 9 && y >= 6 && y < 9;
            const Color expected = inside ? Rgb(uint8_t(x - 5 + 2), uint8_t(y - 6 + 1), 7) : Rgb(255, 255, 255);
            ASSERT_EQ(dst.GetPixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(BlitTest, ClipsToTheDestinationAndSkipsMissingSource) {
    // Only 5 x 5 pixels fit: the corner (29, 19) reads source (15 + 4, 5 + 4).
    ASSERT_TRUE(dstDc.BitBlt(25, 15, 10, 10, srcDc, 15, 5));
    EXPECT_EQ(dst.GetPixel(29, 19), Rgb(19, 9, 7));
    // Source column 20 does not exist: the destination keeps its pixel.
    ASSERT_TRUE(dstDc.BitBlt(0, 0, 3, 1, srcDc, 18, 0));
    EXPECT_EQ(dst.GetPixel(1, 0), Rgb(19, 0, 7));
    EXPECT_EQ(dst.GetPixel(2, 0), Rgb(255, 255, 255));
}

TEST_F(BlitTest, OriginAndClipRectPlaceAChildsDrawing) {
    // The origin shifts the drawing coordinates, but the clip rectangle is in picture coordinates.
    // The 5 x 5 copy lands at (10, 5) and is cut to 3 x 2.
    dstDc.SetOrigin({10, 5});
    dstDc.SetClipRect(gfx::Rect{10, 5, 13, 7});
    ASSERT_TRUE(dstDc.BitBlt(0, 0, 5, 5, srcDc, 0, 0));
    for (int y = 0; y < dst.Height(); ++y)
        for (int x = 0; x < dst.Width(); ++x) {
            const bool inside = x >= 10 && x < 13 && y >= 5 && y < 7;
            ASSERT_EQ(dst.GetPixel(x, y), inside ? Rgb(uint8_t(x - 10), uint8_t(y - 5), 7) : Rgb(255, 255, 255));
        }
    // Reading is shifted too: (0, 0) means picture pixel (10, 5), which holds source (0, 0).
    EXPECT_EQ(dstDc.GetPixel(0, 0), Rgb(0, 0, 0 + 7));
}

TEST_F(BlitTest, OverlappingCopyInsideOnePicture) {
    // Source and target overlap, shifted by one down and right. A plain forward copy would read
    // pixels it had already overwritten, and (10, 5) would end up as (5, 0, 7) instead of (9, 4,
    // 7).
    ASSERT_TRUE(srcDc.BitBlt(1, 1, 10, 5, srcDc, 0, 0));
    EXPECT_EQ(src.GetPixel(1, 1), Rgb(0, 0, 7));
    EXPECT_EQ(src.GetPixel(10, 5), Rgb(9, 4, 7));
}

TEST_F(BlitTest, RefusedWithoutPictureOrForOtherOperations) {
    gfx::Dc empty;
    EXPECT_FALSE(dstDc.BitBlt(0, 0, 1, 1, empty, 0, 0));
    EXPECT_FALSE(empty.BitBlt(0, 0, 1, 1, srcDc, 0, 0));
    EXPECT_FALSE(dstDc.BitBlt(0, 0, 1, 1, srcDc, 0, 0, 0x00EE0086));
    EXPECT_EQ(dst.GetPixel(0, 0), Rgb(255, 255, 255));
}

TEST_F(BlitTest, TransparentBltLeavesTheKeyColourOut) {
    const Color magenta = Rgb(255, 0, 255);
    Bitmap skin(2, 2, magenta);
    skin.SetPixel(0, 0, Rgb(10, 20, 30));
    skin.SetPixel(1, 1, Rgb(40, 50, 60));
    gfx::Dc skinDc;
    skinDc.SelectBitmap(&skin);
    dst.Fill(Rgb(1, 1, 1));
    // Each skin pixel covers a 2 x 2 block; the two magenta ones leave their blocks at (1, 1, 1).
    ASSERT_TRUE(dstDc.TransparentBlt(0, 0, 4, 4, skinDc, 0, 0, 2, 2, magenta));  // stretched x2
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Color expected = Rgb(1, 1, 1);
            if (x < 2 && y < 2) expected = Rgb(10, 20, 30);
            if (x >= 2 && y >= 2) expected = Rgb(40, 50, 60);
            EXPECT_EQ(dst.GetPixel(x, y), expected) << x << "," << y;
        }
    EXPECT_FALSE(dstDc.TransparentBlt(0, 0, -4, 4, skinDc, 0, 0, 2, 2, magenta));
}

TEST(DrawIcon, BlendsByOpacity) {
    gfx::IconImage image;
    image.color = Bitmap(32, 32, Rgb(200, 0, 0));
    // One opacity byte per pixel, row by row.
    image.alpha.assign(32 * 32, 255);
    image.alpha[0] = 0;    // (0, 0) transparent
    image.alpha[1] = 128;  // (1, 0) half
    gfx::Icon icon({image});
    Bitmap target(40, 40, Rgb(0, 0, 100));
    gfx::Dc dc;
    dc.SelectBitmap(&target);
    ASSERT_TRUE(dc.DrawIcon(4, 4, icon));
    EXPECT_EQ(target.GetPixel(4, 4), Rgb(0, 0, 100));
    // Opacity 128 of 255: red 200 * 128 / 255 is about 100, blue 100 * 127 / 255 about 50.
    EXPECT_EQ(target.GetPixel(5, 4), Rgb(100, 0, 50));
    EXPECT_EQ(target.GetPixel(35, 35), Rgb(200, 0, 0));
    // The icon covers 4 to 35 in both directions, so 36 is the first pixel outside.
    EXPECT_EQ(target.GetPixel(36, 36), Rgb(0, 0, 100));
}

}  // namespace
