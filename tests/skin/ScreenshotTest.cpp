// The real window on a real (virtual) X screen shows exactly the frame the window
// system composes headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <sstream>

#include "platform/gfx/ImageCodec.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

using testsupport::ChildProcess;

bool OnPath(const char* program) {
    return ChildProcess::Run("/bin/sh", {"-c", "command -v \"$1\"", "sh", program}).exitCode == 0;
}

std::optional<gfx::Bitmap> ReadPicture(const std::filesystem::path& path) {
    const std::string bytes = testsupport::ReadFileIfPresent(path).value_or("");
    return gfx::ReadBmp(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

TEST(Screenshot, RealWindowMatchesTheHeadlessFrame) {
    if (!OnPath("xvfb-run") || !OnPath("import")) GTEST_SKIP() << "xvfb-run or ImageMagick's import is missing";
    const testsupport::TempFolder folder;
    // A real X display makes SDL load driver libraries that keep memory we cannot free;
    // leaks of our own code are checked by the headless tests.
    const ChildProcess::Result shot =
        ChildProcess::Run("/usr/bin/env", {"-u", "QUILLARN_HEADLESS", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                                           "xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
                                           QUILLARN_BIN_DIR "/quillarn-skin-shot", folder.Path().string()});
    ASSERT_EQ(shot.exitCode, 0) << shot.out << shot.err;

    std::optional<gfx::Bitmap> frame = ReadPicture(folder / "frame.bmp");
    std::optional<gfx::Bitmap> screen = ReadPicture(folder / "screen.bmp");
    ASSERT_TRUE(frame && screen);
    int left = 0, top = 0, width = 0, height = 0;
    std::istringstream(testsupport::ReadFile(folder / "bounds.txt")) >> left >> top >> width >> height;
    ASSERT_EQ(width, 368);
    ASSERT_EQ(height, 100);
    EXPECT_EQ(frame->Width(), 368);
    EXPECT_EQ(left, (1024 - 368) / 2) << "centred on the screen";
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) differing += screen->GetPixel(left + x, top + y) != frame->GetPixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
