#pragma once
// What a run tells whoever shows it: one callback per kind of event, each called on the run's
// thread in the order things happen (an empty one is skipped). An observer that shows figures
// keeps the latest and shows them at its own pace; only a failure may be held up (the user
// reads about it) before the run ends.
#include <cstdint>
#include <functional>
#include <string>

struct UpdateItem;

// The figures of a run while an item arrives.
struct RunProgress {
    std::uint32_t fileSize = 0;      // the item's length, or what arrived so far when the site announced none
    std::uint32_t fileReceived = 0;  // the item's bytes received so far
    std::uint32_t runReceived = 0;   // the whole run's bytes received so far
};

struct RunObserver {
    // The item is about to be asked for (once more, when a kept part was not the item's).
    std::function<void(const UpdateItem& item)> itemStarted;
    std::function<void(const UpdateItem& item, const RunProgress& progress)> bytesReceived;
    // The item arrived whole and matches the manifest's digests.
    std::function<void(const UpdateItem& item)> itemVerified;
    // The item could not be fetched; text (code page 936) says what to tell the user. The run
    // ends here: nothing later is fetched or installed.
    std::function<void(const UpdateItem& item, const std::string& text)> failed;
    // After the installation, before the lobby is started again: packages that could not be
    // installed (their installed folders are kept); text names them (code page 936).
    std::function<void(const std::string& text)> installFailed;
    // The installation is over and the lobby was started again.
    std::function<void()> finished;
    // The abort signal stopped the run; nothing was installed.
    std::function<void()> cancelled;
};
