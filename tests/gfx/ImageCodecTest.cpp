/*
 * Writes pictures and icons to bytes, reads them back and compares them, then feeds the readers
 * hand-built and damaged files. A reader reports refusal through a result that tests false. The
 * damage is done by overwriting bytes at fixed offsets in a good file, so those offsets must
 * follow the layout of the headers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/ImageCodec.h"

namespace {

using gfx::Bitmap;
using gfx::Rgb;

// Every channel depends on the position, and the casts wrap at 256: x = 37 gives red 259, stored
// as 3. Mirrored, shifted or channel-swapped rows therefore fail the comparison.
Bitmap Sample(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, Rgb(uint8_t(x * 7), uint8_t(y * 13), uint8_t(x ^ y)));
    return b;
}

// Low byte first: 0x1234 becomes 0x34, 0x12. Put32 builds on this by writing its low half first.
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, uint16_t(x));
    Put16(v, uint16_t(x >> 16));
}

// A 3 x 2 BMP with a 4-colour, 8-bit palette; height < 0 means rows top-down.
std::vector<uint8_t> PalettedBmp(int height) {
    std::vector<uint8_t> v = {'B', 'M'};
    // 14 + 40 + 16 = 70, and two padded rows of 4 bytes make the file 78 bytes long.
    const uint32_t pixelsAt = 14 + 40 + 4 * 4;
    Put32(v, pixelsAt + 8);
    Put32(v, 0);
    Put32(v, pixelsAt);
    Put32(v, 40);
    Put32(v, 3);
    // A negative height is stored in two's complement: -2 becomes 0xFFFFFFFE.
    Put32(v, uint32_t(height));
    Put16(v, 1);
    Put16(v, 8);
    for (int i = 0; i < 6; ++i) Put32(v, i == 4 ? 4 : 0);                         // compression .. colours used = 4
    for (uint32_t c : {0x000000u, 0x0000FFu, 0x00FF00u, 0xFF0000u}) Put32(v, c);  // blue, green, red order
    for (uint8_t p : {1, 2, 3, 0, 3, 2, 1, 0}) v.push_back(p);  // two rows of 3 indexes + 1 padding byte
    return v;
}

TEST(Bmp, WritesAndReadsBack) {
    // At three bytes a pixel, widths 1 and 5 need a padding byte in each row, while 4 and 368 need
    // none.
    for (auto [w, h] : {std::pair{1, 12}, {4, 14}, {5, 3}, {368, 100}}) {
        const Bitmap b = Sample(w, h);
        auto read = gfx::ReadBmp(gfx::WriteBmp(b));
        ASSERT_TRUE(read) << w << "x" << h;
        EXPECT_EQ(*read, b);
    }
}

TEST(Bmp, ReadsPalettedBottomUpAndTopDown) {
    auto bottomUp = gfx::ReadBmp(PalettedBmp(2));
    auto topDown = gfx::ReadBmp(PalettedBmp(-2));
    ASSERT_TRUE(bottomUp && topDown);
    // File row 0 holds indexes 1, 2, 3: blue, green, red.
    EXPECT_EQ(bottomUp->GetPixel(0, 1), Rgb(0, 0, 255));
    EXPECT_EQ(bottomUp->GetPixel(2, 1), Rgb(255, 0, 0));
    // Bottom-up, file row 1 (indexes 3, 2, 1) is the top row, so (0, 0) is index 3, red. Top-down,
    // the same row lands at y = 1, where x = 1 is index 2, green.
    EXPECT_EQ(bottomUp->GetPixel(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(topDown->GetPixel(0, 0), Rgb(0, 0, 255));
    EXPECT_EQ(topDown->GetPixel(1, 1), Rgb(0, 255, 0));
}

TEST(Bmp, RejectsDamagedFiles) {
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    bad.push_back({'B', 'M'});
    auto good = PalettedBmp(2);
    auto truncated = good;
    // The last row is 3, 2, 1 plus padding; cutting 3 bytes removes real indexes and not just the
    // padding.
    truncated.resize(good.size() - 3);
    bad.push_back(truncated);
    auto wrongMagic = good;
    wrongMagic[0] = 'X';
    bad.push_back(wrongMagic);
    auto hugeWidth = good;
    // Bytes 18 to 21 hold the width, which becomes 0x7FFFFFFF; computing a row's size from it in
    // 32 bits would overflow.
    hugeWidth[18] = 0xFF;
    hugeWidth[19] = 0xFF;
    hugeWidth[20] = 0xFF;
    hugeWidth[21] = 0x7F;
    bad.push_back(hugeWidth);
    auto tooManyColours = good;
    // An 8-bit index can reach only 256 entries.
    tooManyColours[46] = 0xFF;
    tooManyColours[47] = 0x01;  // 511 palette entries
    bad.push_back(tooManyColours);
    auto compressed = good;
    compressed[30] = 1;  // run-length encoded
    bad.push_back(compressed);
    auto pixelsPastEnd = good;
    // The pixel offset goes from 70 to 240, past the end of the 78-byte file.
    pixelsPastEnd[10] = 0xF0;
    bad.push_back(pixelsPastEnd);
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(gfx::ReadBmp(bad[i])) << "case " << i;
}

// Every fifth diagonal gets a reduced opacity: graded by column at 32 bits, fully transparent
// otherwise. Fully transparent pixels are painted black, because the round trip compares colours
// even where nothing would show.
gfx::IconImage IconPicture(int size, int bitCount) {
    gfx::IconImage image;
    image.bitCount = bitCount;
    image.color = Bitmap(size, size);
    image.alpha.assign(size_t(size * size), 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Paletted images keep to 8 x 8 colours so they fit a 256-colour palette.
            const int step = bitCount == 8 ? 4 : 1;
            // At size 32, a step of 4 gives 8 values each for red and green, 64 colours in all.
            image.color.SetPixel(x, y, Rgb(uint8_t(x / step * 8), uint8_t(y / step * 8), 40));
            if ((x + y) % 5 == 0) {
                image.alpha[size_t(y * size + x)] = bitCount == 32 ? uint8_t(x * 5) : 0;
                if (image.alpha[size_t(y * size + x)] == 0) image.color.SetPixel(x, y, Rgb(0, 0, 0));
            }
        }
    return image;
}

TEST(Ico, WritesAndReadsImagesOfSeveralSizesAndDepths) {
    gfx::Icon icon(
        {IconPicture(32, 8), IconPicture(16, 8), IconPicture(48, 32), IconPicture(32, 32), IconPicture(16, 32)});
    auto read = gfx::ReadIco(gfx::WriteIco(icon));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Images().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const auto& want = icon.Images()[i];
        const auto& got = read->Images()[i];
        EXPECT_EQ(got.bitCount, want.bitCount) << i;
        EXPECT_EQ(got.color, want.color) << i;
        EXPECT_EQ(got.alpha, want.alpha) << i;
    }
    // Among equal sizes the deeper image wins, although the 8-bit one comes first in the list. A
    // request for 24 takes the larger 32 rather than 16, and 64 falls back to 48, the largest
    // there is.
    EXPECT_EQ(read->BestImage(32)->bitCount, 32);
    EXPECT_EQ(read->BestImage(32)->Width(), 32);
    EXPECT_EQ(read->BestImage(24)->Width(), 32);
    EXPECT_EQ(read->BestImage(64)->Width(), 48);
}

TEST(Ico, TooManyColoursForAPaletteAreKeptAt32Bits) {
    gfx::IconImage image = IconPicture(32, 8);
    // This makes 32 * 32 = 1024 different colours, while the image still claims 8 bits.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) image.color.SetPixel(x, y, Rgb(uint8_t(x), uint8_t(y), 1));
    // The loop also coloured pixels that IconPicture had made transparent; full opacity makes them
    // count as visible.
    std::fill(image.alpha.begin(), image.alpha.end(), 255);
    auto read = gfx::ReadIco(gfx::WriteIco(gfx::Icon({image})));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Images()[0].bitCount, 32);
    EXPECT_EQ(read->Images()[0].color, image.color);
}

TEST(Ico, SkipsImagesLargerThanIconsAre) {
    const auto big = gfx::WriteIco(gfx::Icon({IconPicture(300, 32)}));
    // With its only image skipped, the file has nothing to offer and is refused; a second, smaller
    // image is enough to make it load.
    EXPECT_FALSE(gfx::ReadIco(big));
    auto mixed = gfx::ReadIco(gfx::WriteIco(gfx::Icon({IconPicture(300, 32), IconPicture(16, 32)})));
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->Images().size(), 1u);
    EXPECT_EQ(mixed->Images()[0].Width(), 16);
}

TEST(Ico, RejectsDamagedFiles) {
    const auto good = gfx::WriteIco(gfx::Icon({IconPicture(16, 32)}));
    // No bytes, a header cut short, and a complete header that announces zero images.
    std::vector<std::vector<uint8_t>> bad = {{}, {0, 0, 1, 0}, {0, 0, 1, 0, 0, 0}};
    auto truncated = good;
    truncated.resize(good.size() / 2);
    bad.push_back(truncated);
    auto wrongType = good;
    wrongType[2] = 2;  // a cursor file
    bad.push_back(wrongType);
    auto offsetPastEnd = good;
    // Byte 18 is 12 bytes into the first directory entry, after the 6-byte header, and begins that
    // image's offset.
    offsetPastEnd[18] = 0xFF;
    offsetPastEnd[19] = 0xFF;
    offsetPastEnd[20] = 0xFF;
    bad.push_back(offsetPastEnd);
    auto tooManyImages = good;
    tooManyImages[4] = 0xFF;  // 255 directory entries
    // The file is grown to hold all 255 entries of 16 bytes, so a directory cut short cannot be
    // the reason for the refusal.
    tooManyImages.resize(6 + 255 * 16 + 4096, 0);
    bad.push_back(tooManyImages);
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(gfx::ReadIco(bad[i])) << "case " << i;
}

}  // namespace
