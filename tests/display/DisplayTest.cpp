/*
 * Drives the display module through its public functions without a real screen, with presented
 * pictures saved as BMP files in a temporary folder. The suite sets the environment before the
 * first display call and shuts the display down at the end, so the tests share one display and one
 * frame folder. Each test opens windows 1 or 2 as it needs them, and TearDown() closes both, so
 * the next test starts with no window open.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <span>

#include "platform/display/Display.h"
#include "platform/gfx/ImageCodec.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

// The display is set up once per process, so the environment is fixed for the whole suite.
class DisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder has to exist before its path goes into the environment, and both variables
        // must be set before a test makes the first display call.
        frames = std::make_unique<testsupport::TempFolder>();
        testsupport::SetEnvironment("QUILLARN_HEADLESS", "1");
        testsupport::SetEnvironment("QUILLARN_FRAME_DIR", frames->Path().string());
    }
    static void TearDownTestSuite() {
        // Shutdown comes first, so the display is done with the frame folder before the folder
        // object goes.
        display::Shutdown();
        frames.reset();
    }
    void TearDown() override {
        // These are the only ids the tests open. Close() is called for both even when a test
        // opened neither.
        for (display::WindowId id : {1u, 2u}) display::Close(id);
    }
    static std::string FramePath(int n) {
        char name[32];
        // Four digits with leading zeros: n = 1 gives "/frame-0001.bmp".
        std::snprintf(name, sizeof name, "/frame-%04d.bmp", n);
        return frames->Path().string() + name;
    }
    static std::optional<gfx::Bitmap> ReadFrame(int n) {
        // A missing file is read as zero bytes, so the caller sees it as a frame that could not be
        // decoded. The string is kept in a local because the span only points into it.
        const std::string bytes = testsupport::ReadFileIfPresent(FramePath(n)).value_or("");
        return gfx::ReadBmp(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    static inline std::unique_ptr<testsupport::TempFolder> frames;
};

// Colours each pixel by its position, so a shifted, flipped or channel-swapped picture does not
// compare equal.
gfx::Bitmap Scene(int w, int h) {
    gfx::Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, gfx::Rgb(uint8_t(x), uint8_t(y), uint8_t(x + y)));
    return b;
}

TEST_F(DisplayTest, RunsHeadlessAndOpensHiddenCentredWindows) {
    ASSERT_TRUE(display::Open(1, 368, 100, "\xE8\x87\xAA\xE5\x8A\xA8\xE6\x9B\xB4\xE6\x96\xB0", nullptr));  // 自动更新
    EXPECT_TRUE(display::IsHeadless());
    EXPECT_TRUE(display::IsOpen(1));
    EXPECT_FALSE(display::IsShown(1));
    // Id 1 is already open, and 0 is no valid id: Frontmost() uses it for "no window".
    EXPECT_FALSE(display::Open(1, 10, 10, "again", nullptr));
    EXPECT_FALSE(display::Open(0, 10, 10, "no id", nullptr));
    const gfx::Rect bounds = display::GetBounds(1);
    const gfx::Rect screen = display::GetWorkArea();
    EXPECT_EQ(bounds.Width(), 368);
    EXPECT_EQ(bounds.Height(), 100);
    // Compares the sums of the edges, twice the centres, to stay in whole numbers. A width of 368
    // on a screen of 1921 cannot be centred exactly: left 776 and right 1144 add up to 1920, one
    // off.
    EXPECT_LE(std::abs((bounds.left + bounds.right) - (screen.left + screen.right)), 1);
    display::Show(1);
    EXPECT_TRUE(display::IsShown(1));
    display::Hide(1);
    EXPECT_FALSE(display::IsShown(1));
}

TEST_F(DisplayTest, ResizingKeepsTheTopLeftCorner) {
    ASSERT_TRUE(display::Open(1, 366, 99, "t", nullptr));
    const gfx::Rect before = display::GetBounds(1);
    display::SetSize(1, 368, 100);
    const gfx::Rect after = display::GetBounds(1);
    // Right and bottom are counted from the old corner; centring the window anew would have moved
    // its left edge by one.
    EXPECT_EQ(after, (gfx::Rect{before.left, before.top, before.left + 368, before.top + 100}));
}

TEST_F(DisplayTest, PresentedFrameIsSavedAsTheSurface) {
    gfx::Icon icon;
    gfx::IconImage image;
    image.color = gfx::Bitmap(16, 16, gfx::Rgb(0, 0, 255));
    // One alpha value per pixel, 16 x 16 = 256, all opaque.
    image.alpha.assign(256, 255);
    icon.AddImage(image);
    ASSERT_TRUE(display::Open(2, 40, 30, "frames", &icon));
    display::Show(2);
    const gfx::Bitmap scene = Scene(40, 30);
    display::Present(2, scene);
    display::Close(2);  // writes any frame still held back
    // No test defined above presents a picture, so this one is expected as frame 1.
    auto saved = ReadFrame(1);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, scene);
}

// Headless, the display is worth a look only while a held-back frame waits to be saved.
TEST_F(DisplayTest, HeadlessWantsPollingOnlyForAHeldBackFrame) {
    ASSERT_TRUE(display::Open(2, 8, 8, "poll", nullptr));
    display::Show(2);
    // Writes out whatever may still be held back, so the first check starts from nothing waiting.
    display::FlushFrames();
    EXPECT_FALSE(display::WantsPolling());
    display::Present(2, Scene(8, 8));
    display::Present(2, gfx::Bitmap(8, 8, gfx::Rgb(1, 2, 3)));  // within the saving interval: held back
    EXPECT_TRUE(display::WantsPolling());
    display::FlushFrames();
    EXPECT_FALSE(display::WantsPolling());
}

TEST_F(DisplayTest, WakeYieldsOneWakeEvent) {
    std::vector<display::Event> events;
    display::PollEvents(events);  // drain whatever the windows produced
    display::Wake();
    display::Wake();
    // Returns true since a wake is already waiting; the timeout only bounds a failing run.
    EXPECT_TRUE(display::WaitEvent(1000));
    // Without this, events drained at the start could be counted again.
    events.clear();
    display::PollEvents(events);
    int wakes = 0;
    for (const auto& e : events) wakes += e.kind == display::EventKind::wake;
    // Two wakes before a poll merge into one event, so a receiver must not count them.
    EXPECT_EQ(wakes, 1);
}

// The window shown last is in front; raising puts one in front again; hidden ones never are.
TEST_F(DisplayTest, ShowingOrRaisingPutsAWindowInFront) {
    // 0 means no window is in front. Opening alone does not change that, as the check after both
    // Open() calls shows.
    EXPECT_EQ(display::Frontmost(), 0u);
    ASSERT_TRUE(display::Open(1, 8, 8, "first", nullptr));
    ASSERT_TRUE(display::Open(2, 8, 8, "second", nullptr));
    EXPECT_EQ(display::Frontmost(), 0u);
    display::Show(1);
    display::Show(2);
    EXPECT_EQ(display::Frontmost(), 2u);
    display::Raise(1);
    EXPECT_EQ(display::Frontmost(), 1u);
    display::Raise(7);  // unknown: nothing changes
    EXPECT_EQ(display::Frontmost(), 1u);
    display::Hide(1);
    // With the front window hidden, the other shown one moves up.
    EXPECT_EQ(display::Frontmost(), 2u);
    display::Raise(1);  // raised while hidden: in front once shown again, not before
    EXPECT_EQ(display::Frontmost(), 2u);
    display::Show(1);
    EXPECT_EQ(display::Frontmost(), 1u);
}

TEST_F(DisplayTest, CallsOnUnknownWindowsDoNothing) {
    display::Present(7, Scene(4, 4));
    display::Show(7);
    display::SetTitle(7, "x");
    EXPECT_FALSE(display::IsShown(7));
    // An unknown id gives an empty rectangle, which a caller cannot tell from an error by any
    // other sign here.
    EXPECT_EQ(display::GetBounds(7), gfx::Rect{});
}

}  // namespace
