#pragma once
// What a run tells whoever shows it: one callback per kind of event, each called on the run's
// thread (an empty one is skipped). An observer that shows figures keeps the latest and shows
// them at its own pace; only a failure may be held up (the user reads about it) before the run
// ends. Items are told in queue order, as if they came one after another, also when many are
// in flight: the item told about is the oldest still in flight, and one that arrived before
// it is told once every item before it has.
#include <cstdint>
#include <functional>
#include <string>

struct UpdateItem;

// The figures of a run while an item arrives.
struct RunProgress {
    std::uint32_t fileSize = 0;      // the item's length, or what arrived so far when the site announced none
    std::uint32_t fileReceived = 0;  // the item's bytes received so far
    std::uint32_t runReceived = 0;   // the whole run's bytes received so far, every item in flight's included
};

struct RunObserver {
    // The item is about to be asked for, or is the oldest in flight now (once more when it is
    // tried again, or a kept part was not the item's).
    std::function<void(const UpdateItem& item)> itemStarted;
    // Whenever bytes of any item arrive: the oldest item in flight with its own figures, and
    // the run's count of every item's bytes.
    std::function<void(const UpdateItem& item, const RunProgress& progress)> bytesReceived;
    // The item arrived whole and matches the manifest's digests.
    std::function<void(const UpdateItem& item)> itemVerified;
    // The item could not be fetched from any site; text (code page 936) says what to tell the
    // user. Told once, for the first item that failed; the run ends here: every other transfer
    // stops and nothing is installed.
    std::function<void(const UpdateItem& item, const std::string& text)> failed;
    // After the installation, before the lobby is started again: packages that could not be
    // installed (their installed folders are kept); text names them (code page 936).
    std::function<void(const std::string& text)> installFailed;
    // The installation is over and the lobby was started again.
    std::function<void()> finished;
    // The abort signal stopped the run; nothing was installed.
    std::function<void()> cancelled;
};
