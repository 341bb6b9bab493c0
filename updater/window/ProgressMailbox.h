#pragma once
// The newest download figures on their way from the worker to the window. The worker
// leaves them after every block and never waits; the window takes the latest when it
// next looks (on a timer at the frame rate, or when the worker asks it to at an item's
// start and end). Figures superseded in between were never going to be seen: the
// window shows at most one frame per tick.
#include <cstdint>
#include <optional>

#include "platform/thread/Mutex.h"
#include "updater/item/UpdateItem.h"

struct DownloadProgress {
    char name[UpdateItem::kNameSize] = {};
    std::uint32_t fileSize = 0;  // bytes announced, or received so far without an announced length
    std::uint32_t fileReceived = 0;
    std::uint32_t runReceived = 0;  // the whole run's bytes, for the overall bar
};

class ProgressMailbox {
public:
    void Publish(const DownloadProgress& progress);
    // The figures left since the last call, if any.
    std::optional<DownloadProgress> Take();

private:
    thread::Mutex m_mutex;
    DownloadProgress m_latest QUILLARN_GUARDED_BY(m_mutex);
    bool m_fresh QUILLARN_GUARDED_BY(m_mutex) = false;
};
