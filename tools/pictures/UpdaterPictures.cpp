/*
 * Draws the update window's icon and bitmaps pixel by pixel from fixed colours, letter patterns
 * and gradients, then encodes and saves them. The Make functions own the bitmaps and hand them to
 * the paint helpers; the finished pictures are gathered as named byte blocks, which are written
 * out one by one. The button frames take their corner pixels from the background's gradient, so a
 * change to that gradient or to the button's row changes both pictures.
 */
#include "tools/pictures/UpdaterPictures.h"

#include <array>
#include <cmath>

#include "platform/gfx/Dc.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageCodec.h"

namespace pictures {

namespace {

using gfx::Color;
using gfx::Rgb;

// Linear blend between two colours at step i of n (i = 0 gives a, i = n - 1 gives b).
Color Mix(Color a, Color b, int i, int n) {
    // A single step has no second end, and n - 1 would divide by zero below.
    if (n <= 1) return a;
    // The difference is signed, so falling channels work: from 178 to 109 at step 1 of 96 is 178 -
    // 69 / 95 = 177.27, stored as 177. Steps outside 0 to n - 1 are not clamped, so callers must
    // keep within that range.
    auto channel = [&](uint8_t from, uint8_t to) {
        return uint8_t(std::lround(from + double(to - from) * i / (n - 1)));
    };
    return Rgb(channel(gfx::RedOf(a), gfx::RedOf(b)), channel(gfx::GreenOf(a), gfx::GreenOf(b)),
               channel(gfx::BlueOf(a), gfx::BlueOf(b)));
}

// Capital letters 10 x 12, two-pixel strokes.
using Letter = std::array<const char*, 12>;
constexpr Letter kU = {"##......##", "##......##", "##......##", "##......##", "##......##", "##......##",
                       "##......##", "##......##", "##......##", "###....###", ".########.", "..######.."};
constexpr Letter kP = {"########..", "#########.", "##.....###", "##......##", "##......##", "##.....###",
                       "#########.", "########..", "##........", "##........", "##........", "##........"};
constexpr Letter kD = {"#######...", "########..", "##....###.", "##.....###", "##......##", "##......##",
                       "##......##", "##......##", "##.....###", "##....###.", "########..", "#######..."};
constexpr Letter kA = {"....##....", "...####...", "...####...", "..##..##..", "..##..##..", ".##....##.",
                       ".##....##.", ".########.", "##########", "##......##", "##......##", "##......##"};
constexpr Letter kT = {"##########", "##########", "....##....", "....##....", "....##....", "....##....",
                       "....##....", "....##....", "....##....", "....##....", "....##....", "....##...."};
constexpr Letter kE = {"##########", "##########", "##........", "##........", "##........", "#########.",
                       "#########.", "##........", "##........", "##........", "##########", "##########"};
constexpr int kLetterPitch = 15;  // 10 pixels of letter, 5 of space

void PaintLetter(gfx::Bitmap& b, const Letter& letter, int x, int y, Color c) {
    // Dots are skipped, not painted, so the picture underneath shows through between the strokes.
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 10; ++col)
            if (letter[size_t(row)][col] == '#') b.SetPixel(x + col, y + row, c);
}

void PaintWord(gfx::Bitmap& b) {
    const std::array<const Letter*, 6> word = {&kU, &kP, &kD, &kA, &kT, &kE};
    const Color shadow = Rgb(0x2F, 0x78, 0xB8), face = Rgb(0xFF, 0xFF, 0xFF);
    // The shadow is the same word one pixel right and down, painted first so that the white face
    // covers it where they overlap. The last letter starts at 12 + 5 * 15 = 87, so its face ends
    // at 96 and its shadow at 97, which is kWordRight; the lowest shadow row is 10 + 1 + 11 = 22,
    // kWordBottom. A new pitch or letter size must keep to these bounds.
    for (size_t i = 0; i < word.size(); ++i)
        PaintLetter(b, *word[i], kWordLeft + int(i) * kLetterPitch + 1, kWordTop + 1, shadow);
    for (size_t i = 0; i < word.size(); ++i)
        PaintLetter(b, *word[i], kWordLeft + int(i) * kLetterPitch, kWordTop, face);
}

// The look of one button state. The shift moves the caption right and down by the same number of
// pixels.
struct FrameStyle {
    Color border, top, bottom, text;
    int textShift;
};

void PaintFrame(gfx::Bitmap& strip, int index, const FrameStyle& style, const gfx::Font& font) {
    // Frames lie side by side: frame 2 starts at 2 * 65 = 130.
    const int left = index * kFrameWidth;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const bool edge = x == 0 || y == 0 || x == kFrameWidth - 1 || y == kFrameHeight - 1;
            // The gradient spans only the rows inside the border: y from 1 to 20 becomes steps 0
            // to 19 of 20, so both end colours are reached.
            strip.SetPixel(left + x, y, edge ? style.border : Mix(style.top, style.bottom, y - 1, kFrameHeight - 2));
        }
    // Round the corners off with the background that lies under the button.
    for (int y : {0, kFrameHeight - 1})
        for (int x : {0, kFrameWidth - 1}) strip.SetPixel(left + x, y, BodyColor(kButtonY + y));
    gfx::Dc dc;
    dc.SelectBitmap(&strip);
    dc.SelectFont(&font);
    // Keeps the gradient visible between the strokes of the caption.
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(style.text);
    // The rectangle moves without changing size, so the centred caption moves by exactly the
    // shift. For the pressed frame it is 131, 1, 196, 23.
    gfx::Rect r{left + style.textShift, style.textShift, left + kFrameWidth + style.textShift,
                kFrameHeight + style.textShift};
    dc.DrawFormattedText("\xC8\xA1\xCF\xFB", r, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);  // 取消
}

// The icon: a blue disc with a white arrow pointing down, sampled 4 x 4 per pixel.
struct IconSample {
    // The colour has a meaning only when this is true.
    bool inside;
    Color color;
};

// Both coordinates run from 0 to 1 across the icon, v downwards, so one shape serves every size.
IconSample SampleIcon(double u, double v) {
    const double dx = u - 0.5, dy = v - 0.5, r = std::sqrt(dx * dx + dy * dy);
    if (r > 0.47) return {false, 0};
    // The shaft runs on to 0.52 while the head begins at 0.50; the overlap leaves no gap between
    // them.
    const bool shaft = u >= 0.41 && u <= 0.59 && v >= 0.20 && v <= 0.52;
    const double half = (0.80 - v) * (0.27 / 0.30);  // the head narrows from 0.27 at v = 0.50 to 0 at 0.80
    const bool head = v >= 0.50 && v <= 0.80 && std::fabs(u - 0.5) <= half;
    if (shaft || head) return {true, Rgb(255, 255, 255)};
    // What is left between 0.42 and 0.47 is the dark rim, 0.05 * 32 = 1.6 pixels wide in a
    // 32-pixel icon.
    if (r > 0.42) return {true, Rgb(0x15, 0x5A, 0x9E)};
    // The height becomes a step from 0 to 100, hence 101 steps: v = 0.5 gives step 50, the middle
    // of the gradient.
    const int step = int(std::lround(v * 100));
    return {true, Mix(Rgb(0x56, 0xB8, 0xF7), Rgb(0x1E, 0x6F, 0xC0), step, 101)};
}

gfx::IconImage RenderIcon(int size, bool paletted) {
    gfx::IconImage image;
    image.bitCount = paletted ? 8 : 32;
    image.color = gfx::Bitmap(size, size);
    image.alpha.assign(size_t(size) * size_t(size), 0);
    constexpr int kSub = 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int hits = 0, sum[3] = {0, 0, 0};
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    // Samples sit at the centres of the sub-cells, at offsets 0.125, 0.375, 0.625
                    // and 0.875 within the pixel.
                    const IconSample s = SampleIcon((x + (sx + 0.5) / kSub) / size, (y + (sy + 0.5) / kSub) / size);
                    if (!s.inside) continue;
                    ++hits;
                    sum[0] += gfx::RedOf(s.color);
                    sum[1] += gfx::GreenOf(s.color);
                    sum[2] += gfx::BlueOf(s.color);
                }
            // Adding half the divisor rounds to the nearest value: 8 hits of 16 give (2040 + 8) /
            // 16 = 128, and 16 hits give 255.
            uint8_t alpha = uint8_t((hits * 255 + kSub * kSub / 2) / (kSub * kSub));
            // The mean is taken over the hits only, so pixels on the disc's edge fade through
            // alpha and are not darkened. Without hits there is nothing to divide by.
            Color c = hits ? Rgb(uint8_t((sum[0] + hits / 2) / hits), uint8_t((sum[1] + hits / 2) / hits),
                                 uint8_t((sum[2] + hits / 2) / hits))
                           : Rgb(0, 0, 0);
            if (paletted) {
                // 256-colour images: the 6 x 6 x 6 colour cube and an on/off mask.
                auto level = [](uint8_t v) { return uint8_t((v + 25) / 51 * 51); };
                // Each channel goes to the nearest multiple of 51: 86 gives 111 / 51 = 2 and so
                // 102, while 255 stays 255.
                c = Rgb(level(gfx::RedOf(c)), level(gfx::GreenOf(c)), level(gfx::BlueOf(c)));
                // Eight hits give exactly 128, so a half-covered pixel stays visible.
                alpha = alpha >= 128 ? 255 : 0;
            }
            // Comes after the on/off decision, so pixels that it made transparent turn black as
            // well. Where an icon is drawn through its mask, a colour left in a transparent pixel
            // would be XORed onto the screen.
            if (alpha == 0) c = Rgb(0, 0, 0);
            image.color.SetPixel(x, y, c);
            image.alpha[size_t(y) * size_t(size) + size_t(x)] = alpha;
        }
    return image;
}

}  // namespace

Color BorderColor() { return Rgb(0x00, 0x78, 0xA9); }
// Meant for rows 1 to 98, inside the border: they become steps 0 to 97 of 98.
Color HighlightColor(int row) {
    return Mix(Rgb(0xE6, 0xF5, 0xFF), Rgb(0xCF, 0xED, 0xFD), row - 1, kBackgroundHeight - 2);
}
// The body starts below the border and the ring, so rows 2 to 97 become steps 0 to 95 of 96.
// PaintFrame asks for rows 74 and 74 + 21 = 95, both within that range.
Color BodyColor(int row) { return Mix(Rgb(0xB2, 0xDC, 0xFE), Rgb(0x6D, 0xBC, 0xF7), row - 2, kBackgroundHeight - 4); }

const std::vector<Color>& FillColors() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<Color> colors = {Rgb(0xA3, 0xDB, 0xF8), Rgb(0x95, 0xD6, 0xF7), Rgb(0x8C, 0xD2, 0xF6),
                                              Rgb(0x82, 0xCA, 0xF6), Rgb(0x77, 0xC1, 0xF5), Rgb(0x6F, 0xB7, 0xF4),
                                              Rgb(0x5A, 0xAF, 0xF3), Rgb(0x52, 0xA6, 0xF2), Rgb(0x46, 0x9D, 0xF1),
                                              Rgb(0x38, 0x93, 0xF0), Rgb(0x37, 0x8B, 0xF0), Rgb(0x3F, 0x8D, 0xDE)};
    return colors;
}

gfx::Bitmap MakeProgressFill() {
    // The height follows the colour table, one row for each colour.
    gfx::Bitmap b(1, int(FillColors().size()));
    for (int y = 0; y < b.Height(); ++y) b.SetPixel(0, y, FillColors()[size_t(y)]);
    return b;
}

gfx::Bitmap MakeProgressTrack() { return gfx::Bitmap(4, 14, Rgb(255, 255, 255)); }

gfx::Bitmap MakeBackground() {
    // The whole bitmap starts in the border colour; the loops below leave out the outermost
    // pixels, which become the border.
    gfx::Bitmap b(kBackgroundWidth, kBackgroundHeight, BorderColor());
    const int w = kBackgroundWidth, h = kBackgroundHeight;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const bool ring = x == 1 || y == 1 || x == w - 2 || y == h - 2;
            b.SetPixel(x, y, ring ? HighlightColor(y) : BodyColor(y));
        }
    PaintWord(b);
    return b;
}

gfx::Bitmap MakeButtonStrip() {
    gfx::Bitmap strip(kFrameWidth * kFrameCount, kFrameHeight);
    const gfx::Font font;  // the dialog font, "宋体" 9 pt
    const FrameStyle normal{Rgb(0x2C, 0x7B, 0xB5), Rgb(0xEA, 0xF6, 0xFF), Rgb(0xBF, 0xE0, 0xF8), Rgb(0, 0, 0), 0};
    const FrameStyle hover{Rgb(0x4A, 0x9A, 0xD4), Rgb(0xFF, 0xFF, 0xFF), Rgb(0xDD, 0xF0, 0xFE), Rgb(0, 0, 0), 0};
    // The normal gradient upside down with the caption one pixel lower and further right, so the
    // button looks pushed in.
    const FrameStyle pressed{Rgb(0x2C, 0x7B, 0xB5), Rgb(0xBF, 0xE0, 0xF8), Rgb(0xEA, 0xF6, 0xFF), Rgb(0, 0, 0), 1};
    const FrameStyle disabled{Rgb(0x6F, 0x9C, 0xBE), Rgb(0xE4, 0xEE, 0xF6), Rgb(0xC6, 0xDC, 0xEC),
                              Rgb(0x80, 0x80, 0x80), 0};
    PaintFrame(strip, 0, normal, font);
    PaintFrame(strip, 1, hover, font);
    PaintFrame(strip, 2, pressed, font);
    PaintFrame(strip, 3, disabled, font);
    return strip;
}

gfx::Icon MakeIcon() {
    gfx::Icon icon;
    icon.AddImage(RenderIcon(32, true));
    icon.AddImage(RenderIcon(16, true));
    icon.AddImage(RenderIcon(48, false));
    icon.AddImage(RenderIcon(32, false));
    icon.AddImage(RenderIcon(16, false));
    return icon;
}

std::vector<PictureFile> MakePictureFiles() {
    return {
        {"updater.ico", 128, gfx::WriteIco(MakeIcon())},
        {"progress_fill.bmp", 129, gfx::WriteBmp(MakeProgressFill())},
        {"progress_track.bmp", 130, gfx::WriteBmp(MakeProgressTrack())},
        {"background.bmp", 131, gfx::WriteBmp(MakeBackground())},
        {"button_cancel.bmp", 132, gfx::WriteBmp(MakeButtonStrip())},
    };
}

bool WritePictureFiles(const std::string& folder) {
    bool ok = true;
    // SaveFile stands before && ok, so it runs even after an earlier failure: the other files are
    // still written, and ok stays false once it is false.
    for (const PictureFile& file : MakePictureFiles()) ok = gfx::SaveFile(folder + "/" + file.name, file.bytes) && ok;
    return ok;
}

}  // namespace pictures
