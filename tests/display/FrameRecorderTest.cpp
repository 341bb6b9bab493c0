/*
 * Checks how FrameRecorder thins out a series of pictures before saving them as numbered BMP
 * files. Offer() saves a changed picture at once or holds it back if the last save is too recent;
 * Tick(), Flush() or destruction saves what is held. The tests pass in the times themselves, as
 * offsets from one starting point, so nothing sleeps and the results do not depend on the
 * machine's speed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#include "platform/display/FrameRecorder.h"
#include "platform/gfx/ImageCodec.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

using display::FrameRecorder;
using namespace std::chrono_literals;

// Pictures differ only in the red shade, so equal shades mean equal pictures.
gfx::Bitmap Picture(uint8_t shade) { return gfx::Bitmap(8, 4, gfx::Rgb(shade, 0, 0)); }

std::optional<gfx::Bitmap> ReadFrame(const std::string& path) {
    // A missing file turns into zero bytes, so a frame that was not saved fails the comparison
    // instead of stopping the test.
    const std::string bytes = testsupport::ReadFileIfPresent(path).value_or("");
    return gfx::ReadBmp(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

class FrameRecorderTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    FrameRecorder::Clock::time_point t0 = FrameRecorder::Clock::now();
};

TEST_F(FrameRecorderTest, SavesChangedPicturesAtMostEveryHundredMilliseconds) {
    FrameRecorder recorder(folder.Path().string());
    recorder.Offer(Picture(1), t0);
    recorder.Offer(Picture(1), t0 + 200ms);  // unchanged: not saved again
    EXPECT_EQ(recorder.SavedCount(), 1);
    // The unchanged offer at 200 ms saved nothing; the last save was at 0, so this one goes
    // through at once and the next is due from 310 ms.
    recorder.Offer(Picture(2), t0 + 210ms);
    recorder.Offer(Picture(3), t0 + 250ms);  // too soon: held back
    recorder.Offer(Picture(4), t0 + 260ms);  // replaces the held-back one
    EXPECT_EQ(recorder.SavedCount(), 2);
    // 90 ms after the last save is too early; the tick at 320 ms, 110 ms after it, writes the
    // held-back picture.
    recorder.Tick(t0 + 300ms);
    EXPECT_EQ(recorder.SavedCount(), 2);
    recorder.Tick(t0 + 320ms);
    EXPECT_EQ(recorder.SavedCount(), 3);
    EXPECT_EQ(ReadFrame(recorder.FramePath(1)), Picture(1));
    EXPECT_EQ(ReadFrame(recorder.FramePath(2)), Picture(2));
    EXPECT_EQ(ReadFrame(recorder.FramePath(3)), Picture(4));
    EXPECT_EQ(recorder.FramePath(3), folder.Path().string() + "/frame-0003.bmp");
}

TEST_F(FrameRecorderTest, TheLastPictureIsSavedByFlushOrDestruction) {
    {
        FrameRecorder recorder(folder.Path().string());
        recorder.Offer(Picture(1), t0);
        recorder.Offer(Picture(2), t0 + 10ms);
        // Still waiting here, 10 ms after the first save; the destructor at the end of the block
        // has to write it.
        EXPECT_TRUE(recorder.HasPending());
    }
    EXPECT_EQ(ReadFrame(folder.Path().string() + "/frame-0002.bmp"), Picture(2));
}

TEST_F(FrameRecorderTest, ABurstEndingOnTheSavedPictureSavesNothingMore) {
    FrameRecorder recorder(folder.Path().string());
    recorder.Offer(Picture(1), t0);
    recorder.Offer(Picture(2), t0 + 10ms);
    // Replaces the waiting picture 2 and equals the one already saved, so Flush() finds nothing
    // new to write.
    recorder.Offer(Picture(1), t0 + 20ms);
    recorder.Flush();
    EXPECT_EQ(recorder.SavedCount(), 1);
}

TEST_F(FrameRecorderTest, AMissingFolderSavesNothingAndDoesNotFail) {
    FrameRecorder recorder(folder.Path().string() + "/missing");
    recorder.Offer(Picture(1), t0);
    recorder.Flush();
    // Only pictures that reached the disk are counted.
    EXPECT_EQ(recorder.SavedCount(), 0);
}

}  // namespace
