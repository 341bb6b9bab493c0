/*
 * Gives a test its own registry folder through an environment variable and offers small helpers to
 * look at the folder, find a window by endpoint and wait for a condition.
 */
#include "RegistryFolderFixture.h"

#include "platform/ipc/WindowRegistry.h"
#include "tests/support/Environment.h"

#include <algorithm>

namespace ipctest {

void RegistryFolderFixture::SetUp() {
    folder = m_temp.Path();
#ifndef _WIN32
    // The registry refuses a folder that others can enter, so the mode is set to exactly 0700,
    // whatever the folder was created with.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    testsupport::SetEnvironment("QUILLARN_WINDOW_DIR", folder.string());
#endif
}

void RegistryFolderFixture::TearDown() {
#ifndef _WIN32
    // Also undoes a test that pointed the variable at some other path in the meantime.
    testsupport::UnsetEnvironment("QUILLARN_WINDOW_DIR");
#endif
}

std::vector<std::string> FolderContents(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<ipc::WindowInfo> Listed(const std::string& endpoint) {
    // The list is a temporary that belongs to this loop, so the match can be moved out of it.
    for (ipc::WindowInfo& window : ipc::ListWindows())
        if (window.endpoint == endpoint) return std::move(window);
    return std::nullopt;
}

bool Eventually(const std::function<bool()>& condition) {
    // 3000 rounds of 10 ms, about 30 seconds plus the time the condition itself takes.
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a condition that came true during the final sleep.
    return condition();
}

}  // namespace ipctest
