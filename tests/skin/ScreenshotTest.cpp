// The real window on a real (virtual) X screen shows exactly the frame the window
// system composes headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/gfx/ImageCodec.h"

namespace {

bool OnPath(const char* program) {
    std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

std::optional<gfx::Bitmap> ReadPicture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return gfx::ReadBmp(bytes);
}

TEST(Screenshot, RealWindowMatchesTheHeadlessFrame) {
    if (!OnPath("xvfb-run") || !OnPath("import")) GTEST_SKIP() << "xvfb-run or ImageMagick's import is missing";
    auto folder = std::filesystem::temp_directory_path() / ("quillarn-shot-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // A real X display makes SDL load driver libraries that keep memory we cannot free;
    // leaks of our own code are checked by the headless tests.
    std::string command = "env -u QUILLARN_HEADLESS ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 xvfb-run -a -s '-screen 0 1024x768x24' '" QUILLARN_BIN_DIR
                          "/quillarn-skin-shot' '" + folder.string() + "' >'" + (folder / "log.txt").string() +
                          "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (folder / "log.txt");

    std::optional<gfx::Bitmap> frame = ReadPicture(folder / "frame.bmp");
    std::optional<gfx::Bitmap> screen = ReadPicture(folder / "screen.bmp");
    ASSERT_TRUE(frame && screen);
    int left = 0, top = 0, width = 0, height = 0;
    std::ifstream(folder / "bounds.txt") >> left >> top >> width >> height;
    ASSERT_EQ(width, 368);
    ASSERT_EQ(height, 100);
    EXPECT_EQ(frame->Width(), 368);
    EXPECT_EQ(left, (1024 - 368) / 2) << "centred on the screen";
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) differing += screen->GetPixel(left + x, top + y) != frame->GetPixel(x, y);
    }
    EXPECT_EQ(differing, 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
