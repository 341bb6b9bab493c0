/*
 * Builds and reads back the names under which a window appears in the registry folder: the stem
 * starts with the owner's pid, so a leftover entry can be traced to a process that is gone.
 */
#include "platform/ipc/posix/EntryNames.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <random>

namespace ipc::detail {

EntryPaths EntryPathsFor(const std::string& folder, const std::string& stem) {
    std::string base = folder + "/" + stem;
    return {stem, base + std::string(socketSuffix), base + std::string(descriptionSuffix),
            base + std::string(tempSuffix)};
}

std::string NewEntryStem() {
    static std::atomic<unsigned> counter{0};
    unsigned serial = counter.fetch_add(1) + 1;
    std::random_device random;
    char stem[64];
    std::snprintf(stem, sizeof stem, "w%d-%06u-%08x", static_cast<int>(getpid()), serial,
                  static_cast<unsigned>(random()));
    return stem;
}

std::optional<int> PidOfEntryStem(std::string_view stem) {
    if (stem.size() < 2 || stem[0] != 'w') return std::nullopt;
    int pid = 0;
    auto [end, error] = std::from_chars(stem.data() + 1, stem.data() + stem.size(), pid);
    // The number must be followed by a dash: "w412-000001-..." gives 412, while "w412" and "w-5-1"
    // give nullopt.
    if (error != std::errc() || pid <= 0 || end == stem.data() + stem.size() || *end != '-') return std::nullopt;
    return pid;
}

// Signal 0 only tests for existence. EPERM would mean a live process of another user, so ESRCH
// alone counts as gone.
bool IsProcessGone(int pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace ipc::detail
