#pragma once
// The update window's pictures, drawn from code so they can be rebuilt exactly:
// icon 128, bar fill 129, bar track 130, window background 131, button strip 132.
#include <string>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Icon.h"

namespace pictures {

constexpr int kBackgroundWidth = 368;
constexpr int kBackgroundHeight = 100;
constexpr int kFrameWidth = 65;
constexpr int kFrameHeight = 22;
constexpr int kFrameCount = 4;
// Where the button sits on the background (its frames match the picture under it).
constexpr int kButtonX = 288;
constexpr int kButtonY = 74;
// The area the word UPDATE is painted into (inclusive bounds).
constexpr int kWordLeft = 12;
constexpr int kWordRight = 97;
constexpr int kWordTop = 10;
constexpr int kWordBottom = 22;

gfx::Color BorderColor();
// Colour of the background's gradients at a row (the highlight ring and the body).
gfx::Color HighlightColor(int row);
gfx::Color BodyColor(int row);
const std::vector<gfx::Color>& FillColors();

gfx::Bitmap MakeProgressFill();   // 1 x 12
gfx::Bitmap MakeProgressTrack();  // 4 x 14
gfx::Bitmap MakeBackground();     // 368 x 100
gfx::Bitmap MakeButtonStrip();    // 260 x 22
gfx::Icon MakeIcon();             // 32/16 at 8 bits, 48/32/16 at 32 bits

struct PictureFile {
    std::string name;
    int resourceId;
    std::vector<uint8_t> bytes;
};
// Every picture encoded as the file it is committed as.
std::vector<PictureFile> MakePictureFiles();
// Writes them into `folder`; false if any file could not be written.
bool WritePictureFiles(const std::string& folder);

}  // namespace pictures
