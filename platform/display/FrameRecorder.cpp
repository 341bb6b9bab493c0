/*
 * Saves offered pictures as numbered BMP files, skipping repeats and limiting the rate. A picture
 * that comes too soon after the last save waits as the pending one, gives way to newer ones, and
 * reaches the disk through Tick or Flush.
 */
#include "platform/display/FrameRecorder.h"

#include <cstdio>

#include "platform/gfx/ImageCodec.h"

namespace display {

FrameRecorder::FrameRecorder(std::string folder) : m_folder(std::move(folder)) {
    if (!m_folder.empty() && m_folder.back() != '/') m_folder += '/';
}

FrameRecorder::~FrameRecorder() { Flush(); }

std::string FrameRecorder::FramePath(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.bmp", number);
    return m_folder + name;
}

void FrameRecorder::Offer(const gfx::Bitmap& picture, Clock::time_point now) {
    if (picture.IsEmpty()) return;
    if (picture == m_lastSaved) {
        m_pending.reset();  // the burst ended where the last saved picture was
        return;
    }
    if (m_pending && *m_pending == picture) return;
    // The first picture has no earlier save to wait for, so it is written at once.
    if (m_lastSaveTime && now - *m_lastSaveTime < kMinInterval) {
        m_pending = picture;  // keep only the newest picture of a burst
        return;
    }
    m_pending.reset();
    Save(picture, now);
}

void FrameRecorder::Tick(Clock::time_point now) {
    if (m_pending && (!m_lastSaveTime || now - *m_lastSaveTime >= kMinInterval)) Flush();
}

void FrameRecorder::Flush() {
    if (!m_pending) return;
    gfx::Bitmap picture = std::move(*m_pending);
    m_pending.reset();
    Save(picture, Clock::now());
}

void FrameRecorder::Save(const gfx::Bitmap& picture, Clock::time_point now) {
    if (m_saved >= kMaxFrames) return;
    // The number moves on only after a successful write, so a failure leaves no gap. Picture and
    // time are noted either way, so offering the same picture again doesn't repeat the attempt.
    if (gfx::SaveBmp(picture, FramePath(m_saved + 1))) ++m_saved;
    m_lastSaved = picture;
    m_lastSaveTime = now;
}

}  // namespace display
