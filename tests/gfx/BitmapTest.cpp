/*
 * Checks how a picture stores pixels and how a Dc keeps its drawing state, without copying between
 * pictures. Reads, writes and fills are tried inside and past the edges, and each Dc setter is
 * called in sequence so that one call's return value proves what the call before it stored.
 */
#include <gtest/gtest.h>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Dc.h"

namespace {

using gfx::Bitmap;
using gfx::Rgb;

TEST(Bitmap, StoresPixelsAndIgnoresOutOfRange) {
    Bitmap b(3, 2, Rgb(1, 2, 3));
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.GetPixel(2, 1), Rgb(1, 2, 3));
    b.SetPixel(1, 1, Rgb(200, 100, 50));
    EXPECT_EQ(b.GetPixel(1, 1), Rgb(200, 100, 50));
    // Bytes are blue, green, red.
    EXPECT_EQ(b.Row(1)[3], 50);
    // Pixel 1 starts at byte 1 * 3, so its red is byte 3 + 2 = 5.
    EXPECT_EQ(b.Row(1)[5], 200);
    b.SetPixel(-1, 0, Rgb(9, 9, 9));
    b.SetPixel(3, 0, Rgb(9, 9, 9));
    // Black differs both from the fill and from the refused (9, 9, 9).
    EXPECT_EQ(b.GetPixel(-1, 0), Rgb(0, 0, 0));
    EXPECT_EQ(b.GetPixel(0, 2), Rgb(0, 0, 0));
}

TEST(Bitmap, RefusesUnreasonableSizes) {
    // The last pair has sides below 40000 but 900 million pixels.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {40000, 1}, {30000, 30000}}) {
        Bitmap b(w, h);
        EXPECT_TRUE(b.IsEmpty()) << w << "x" << h;
    }
}

TEST(Bitmap, FillRectIsClipped) {
    Bitmap b(4, 4, Rgb(0, 0, 0));
    b.FillRect({2, 2, 10, 10}, Rgb(255, 0, 0));
    EXPECT_EQ(b.GetPixel(1, 1), Rgb(0, 0, 0));
    EXPECT_EQ(b.GetPixel(3, 3), Rgb(255, 0, 0));
}

TEST(DcState, SettersReturnThePreviousValue) {
    gfx::Dc dc;
    Bitmap a(1, 1), b(1, 1);
    EXPECT_EQ(dc.SelectBitmap(&a), nullptr);
    EXPECT_EQ(dc.SelectBitmap(&b), &a);
    gfx::Font font;
    EXPECT_EQ(dc.SelectFont(&font), nullptr);
    EXPECT_EQ(dc.SelectFont(nullptr), &font);
    EXPECT_EQ(dc.SetTextColor(Rgb(1, 2, 3)), Rgb(0, 0, 0));
    EXPECT_EQ(dc.SetTextColor(Rgb(4, 5, 6)), Rgb(1, 2, 3));
    EXPECT_EQ(dc.SetBkMode(gfx::TRANSPARENT), gfx::OPAQUE);
    // An unknown mode yields 0 and leaves the old one in force.
    EXPECT_EQ(dc.SetBkMode(7), 0);
    EXPECT_EQ(dc.GetBkMode(), gfx::TRANSPARENT);
    const int initial = dc.SetStretchBltMode(gfx::HALFTONE);
    EXPECT_NE(initial, 0);
    EXPECT_EQ(dc.SetStretchBltMode(gfx::COLORONCOLOR), gfx::HALFTONE);
    EXPECT_EQ(dc.SetStretchBltMode(9), 0);
    EXPECT_EQ(dc.SetOrigin({3, 4}), (gfx::Point{0, 0}));
    EXPECT_EQ(dc.SetOrigin({0, 0}), (gfx::Point{3, 4}));
}

}  // namespace
