#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/WindowInfo.h"
#include "tests/support/TempFolder.h"

namespace lobbytest {

// A private registry and an installation folder holding a copy of the real lobby and a fake
// updater script that records where and by whom it was started.
class LobbyFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes an executable script at the path (mode given).
    static void WriteScript(const std::filesystem::path& path, const std::string& body, std::filesystem::perms mode);
    // The fake updater: appends "<working folder> <tag>" to updater.marker in its working folder
    // (a shell script on POSIX, a small program on Windows).
    static std::string FakeUpdater(const std::string& tag);
    // Where the lobby expects the updater: install/Quillarn (Quillarn.exe on Windows).
    std::filesystem::path Updater() const;

    // Starts the copy of the lobby (from another working folder) and waits for its window.
    int StartLobby(const std::vector<std::string>& args);
    std::optional<ipc::WindowInfo> LobbyWindow(int pid) const;
    // Every window of the lobby's class (on Windows the desktop's list holds others too).
    static std::vector<ipc::WindowInfo> LobbyWindows();
    void StopLobby(int pid);

    std::vector<std::string> LogLines() const;
    std::vector<std::string> MarkerLines() const;

    // Polls until the condition holds; false when it did not within a generous bound.
    static bool Eventually(const std::function<bool()>& condition);

    // Runs quillarn-winctl, waits for it, returns its exit code; its output in *output.
    int RunWinctl(const std::vector<std::string>& args, std::string* output = nullptr);

    testsupport::TempFolder m_folder;
    std::filesystem::path root, registry, install;
    std::vector<int> running;
};

}  // namespace lobbytest
