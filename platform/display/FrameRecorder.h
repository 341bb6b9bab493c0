#pragma once
// Saves presented pictures as numbered BMP files (frame-0001.bmp, ...) in a folder.
// A picture equal to the last one is not saved again, and at most one picture per
// 100 ms is written; a picture held back by that limit is written by the next
// Offer after the interval, or by Flush.
#include <chrono>
#include <optional>
#include <string>

#include "platform/gfx/Bitmap.h"

namespace display {

class FrameRecorder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kMinInterval{100};
    static constexpr int kMaxFrames = 9999;

    explicit FrameRecorder(std::string folder);
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    void Offer(const gfx::Bitmap& picture, Clock::time_point now = Clock::now());
    // Writes a held-back picture once the interval has passed.
    void Tick(Clock::time_point now = Clock::now());
    void Flush();
    bool HasPending() const { return m_pending.has_value(); }
    int SavedCount() const { return m_saved; }
    std::string FramePath(int number) const;

private:
    void Save(const gfx::Bitmap& picture, Clock::time_point now);

    std::string m_folder;
    int m_saved = 0;
    std::optional<Clock::time_point> m_lastSaveTime;
    gfx::Bitmap m_lastSaved;
    std::optional<gfx::Bitmap> m_pending;
};

}  // namespace display
