/*
 * Checks the program's embedded pictures pixel by pixel and ties them to their sources. The
 * fixture registers the resources once, and its tests load bitmaps and the icon by number to check
 * sizes, gradients, lettering, button frames and icon depths. Two further tests close the chain:
 * the generator must rebuild the committed files, and the embedded bytes must equal those files,
 * so a change made in only one place is noticed.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/Resources.h"
#include "tests/support/TestFiles.h"
#include "tools/pictures/UpdaterPictures.h"
#include "updater/ui/res/UpdaterResources.h"

namespace {

using gfx::Bitmap;
using gfx::Color;
using gfx::Rgb;

std::vector<uint8_t> CommittedFile(const std::string& name) {
    const std::string bytes = testsupport::ReadFile(std::string(QUILLARN_SOURCE_DIR) + "/updater/ui/res/" + name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The pictures as the program gets them: embedded, registered and loaded by number.
class EmbeddedPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterUpdaterResources(); }
    // A missing picture gives an empty bitmap, so the test reports a wrong size instead of
    // following a null result.
    static Bitmap Load(int id) {
        auto b = gfx::LoadBitmapResource(id);
        return b ? *b : Bitmap();
    }
};

TEST_F(EmbeddedPictures, HaveTheirSizes) {
    // The 260 columns of picture 132 are four frames of 65, the width the strip tests count in.
    struct {
        int id, w, h;
    } sizes[] = {{129, 1, 12}, {130, 4, 14}, {131, 368, 100}, {132, 260, 22}};
    for (auto s : sizes) {
        const Bitmap b = Load(s.id);
        EXPECT_EQ(b.Width(), s.w) << s.id;
        EXPECT_EQ(b.Height(), s.h) << s.id;
    }
}

TEST_F(EmbeddedPictures, FillIsTheTwelveGradientColours) {
    // Red is the low byte: 0xF8DBA3 is red A3, green DB, blue F8.
    const Color expected[] = {0xF8DBA3, 0xF7D695, 0xF6D28C, 0xF6CA82, 0xF5C177, 0xF4B76F,
                              0xF3AF5A, 0xF2A652, 0xF19D46, 0xF09338, 0xF08B37, 0xDE8D3F};  // 0xBBGGRR
    const Bitmap fill = Load(129);
    for (int y = 0; y < 12; ++y) EXPECT_EQ(fill.GetPixel(0, y), expected[y]) << "row " << y;
}

TEST_F(EmbeddedPictures, TrackIsAllWhite) { EXPECT_EQ(Load(130), Bitmap(4, 14, Rgb(255, 255, 255))); }

TEST_F(EmbeddedPictures, BackgroundHasBorderHighlightAndGradientBody) {
    const Bitmap bg = Load(131);
    const int w = 368, h = 100;
    for (int x = 0; x < w; ++x) {
        EXPECT_EQ(bg.GetPixel(x, 0), Rgb(0x00, 0x78, 0xA9));
        EXPECT_EQ(bg.GetPixel(x, h - 1), Rgb(0x00, 0x78, 0xA9));
    }
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(bg.GetPixel(0, y), Rgb(0x00, 0x78, 0xA9));
        EXPECT_EQ(bg.GetPixel(w - 1, y), Rgb(0x00, 0x78, 0xA9));
    }
    // The highlight ring runs from #E6F5FF at the top to #CFEDFD at the bottom.
    EXPECT_EQ(bg.GetPixel(100, 1), Rgb(0xE6, 0xF5, 0xFF));
    EXPECT_EQ(bg.GetPixel(100, h - 2), Rgb(0xCF, 0xED, 0xFD));
    for (int y = 1; y < h - 1; ++y) {
        EXPECT_EQ(bg.GetPixel(1, y), bg.GetPixel(w - 2, y));
        EXPECT_EQ(bg.GetPixel(1, y), pictures::HighlightColor(y));
    }
    // The body runs from #B2DCFE to #6DBCF7, one colour per row, each channel moving one way.
    EXPECT_EQ(bg.GetPixel(200, 2), Rgb(0xB2, 0xDC, 0xFE));
    EXPECT_EQ(bg.GetPixel(200, h - 3), Rgb(0x6D, 0xBC, 0xF7));
    // Starts at row 3 because the row above row 2 is the highlight. Equal neighbours are allowed:
    // blue falls by only 7, from FE to F7, over 95 steps.
    for (int y = 3; y < h - 2; ++y) {
        const Color above = bg.GetPixel(200, y - 1), here = bg.GetPixel(200, y);
        EXPECT_LE(gfx::RedOf(here), gfx::RedOf(above));
        EXPECT_LE(gfx::GreenOf(here), gfx::GreenOf(above));
        EXPECT_LE(gfx::BlueOf(here), gfx::BlueOf(above));
    }
}

TEST_F(EmbeddedPictures, WordIsPaintedOnlyInsideItsArea) {
    const Bitmap bg = Load(131);
    int painted = 0;
    // Leaves out two pixels on each side, the border and the highlight ring.
    for (int y = 2; y < 98; ++y)
        for (int x = 2; x < 366; ++x) {
            // Column 200 lies clear of the word and a body row has a single colour, so a pixel
            // that differs from it counts as painted.
            if (bg.GetPixel(x, y) == bg.GetPixel(200, y)) continue;
            ++painted;
            ASSERT_TRUE(x >= 12 && x <= 97 && y >= 10 && y <= 22) << x << "," << y;
        }
    // The allowed area is 86 by 13, or 1118 pixels; the lower bound catches a background that lost
    // its word.
    EXPECT_GT(painted, 200);
    // Spaced capitals: the columns between letters are left unpainted.
    int emptyColumns = 0;
    for (int x = 12; x <= 97; ++x) {
        bool any = false;
        for (int y = 10; y <= 22; ++y) any = any || bg.GetPixel(x, y) != bg.GetPixel(200, y);
        emptyColumns += !any;
    }
    // At least 15 of the 86 columns must be blank; where they lie is not checked.
    EXPECT_GE(emptyColumns, 5 * 3);
}

// Mean brightness of one frame from 0 to 255, as the three weights add up to 1. Frame 3 covers
// columns 195 to 259, so frame must be 0 to 3.
double AverageLuminance(const Bitmap& strip, int frame) {
    double sum = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = frame * 65; x < frame * 65 + 65; ++x) {
            const Color c = strip.GetPixel(x, y);
            sum += 0.299 * gfx::RedOf(c) + 0.587 * gfx::GreenOf(c) + 0.114 * gfx::BlueOf(c);
        }
    return sum / (65 * 22);
}

TEST_F(EmbeddedPictures, ButtonStripHasFourFramesWithoutMagenta) {
    const Bitmap strip = Load(132);
    for (int y = 0; y < strip.Height(); ++y)
        for (int x = 0; x < strip.Width(); ++x) ASSERT_NE(strip.GetPixel(x, y), Rgb(255, 0, 255)) << x << "," << y;
    const double hover = AverageLuminance(strip, 1);
    for (int frame : {0, 2, 3}) {
        // Frame 1 must be brighter than the others by more than 5, while those stay within 15 of
        // frame 0.
        EXPECT_GT(hover, AverageLuminance(strip, frame) + 5) << "frame " << frame;
        EXPECT_NEAR(AverageLuminance(strip, frame), AverageLuminance(strip, 0), 15) << "frame " << frame;
    }
    // Every frame shows the caption: dark pixels in its middle.
    for (int frame = 0; frame < 4; ++frame) {
        int dark = 0;
        for (int y = 4; y < 18; ++y)
            for (int x = frame * 65 + 18; x < frame * 65 + 47; ++x) {
                const Color c = strip.GetPixel(x, y);
                // A sum below 450 means an average channel below 150. The comparison adds 0 or 1,
                // so dark counts pixels among the 29 by 14 examined.
                dark += gfx::RedOf(c) + gfx::GreenOf(c) + gfx::BlueOf(c) < 3 * 150;
            }
        EXPECT_GT(dark, 30) << "frame " << frame;
    }
}

TEST_F(EmbeddedPictures, IconHasItsSizesAndDepths) {
    auto icon = gfx::LoadIconResource(128);
    ASSERT_TRUE(icon);
    // A multiset ignores the order of the images but still notices one stored twice.
    std::multiset<std::pair<int, int>> got, want = {{32, 8}, {16, 8}, {48, 32}, {32, 32}, {16, 32}};
    for (const auto& image : icon->Images()) {
        EXPECT_EQ(image.Width(), image.Height());
        got.insert({image.Width(), image.bitCount});
        bool someOpaque = false, someClear = false;
        for (uint8_t a : image.alpha) {
            // Partly transparent values count for neither side; the icon needs both fully solid
            // and fully clear pixels.
            someOpaque = someOpaque || a == 255;
            someClear = someClear || a == 0;
        }
        EXPECT_TRUE(someOpaque && someClear) << image.Width();
    }
    EXPECT_EQ(got, want);
}

TEST(PictureGenerator, RebuildsTheCommittedFiles) {
    // Without that font the caption would be drawn differently and the bytes could not match.
    if (!gfx::Font().IsUsable()) GTEST_SKIP() << "the button caption needs the 12-pixel Song font";
    for (const auto& file : pictures::MakePictureFiles())
        EXPECT_TRUE(file.bytes == CommittedFile(file.name))
            << file.name << " differs; run quillarn-pictures updater/ui/res";
}

TEST(PictureGenerator, EmbeddedBytesAreTheCommittedFiles) {
    RegisterUpdaterResources();
    // Only names and numbers are taken from the generator here, not its bytes, so there is no font
    // check.
    for (const auto& file : pictures::MakePictureFiles()) {
        const auto type = file.resourceId == 128 ? gfx::ResourceType::icon : gfx::ResourceType::bitmap;
        EXPECT_EQ(gfx::LookUpResource(file.resourceId, type), CommittedFile(file.name)) << file.name;
    }
}

}  // namespace
