/*
 * Runs copies of the real lobby in a temporary folder, so that a test can look at their windows,
 * their log and the marker the fake updater leaves. SetUp lays out the folders and both programs
 * and has to come before StartLobby. The process ids in running tie the rest together: StartLobby
 * adds to them, StopLobby removes its own, and TearDown kills what remains.
 */
#include "LobbyFixture.h"

#include "platform/ipc/WindowRegistry.h"
#include "platform/proc/Process.h"
#include "platform/proc/Signals.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace lobbytest {

namespace fs = std::filesystem;

namespace {

// A file that does not exist yet reads as no lines, which lets a test poll MarkerLines before the
// updater has written anything.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

}  // namespace

void LobbyFixture::SetUp() {
    root = m_folder.Path();
    registry = root / "windows";
    install = root / "bin";
    fs::create_directories(registry);
    fs::create_directories(install);
    fs::permissions(registry, fs::perms::owner_all, fs::perm_options::replace);
    const std::string lobby = proc::ExecutableFileName("Orrinvale");
    fs::copy_file(fs::path(QUILLARN_BIN_DIR) / lobby, install / lobby);
    WriteScript(Updater(), FakeUpdater("old"), fs::perms(0755));
#ifndef _WIN32
    // Set in the test process itself, before a lobby is started, because LobbyWindow and
    // LobbyWindows list windows from here and have to look where the lobbies register.
    testsupport::SetEnvironment("QUILLARN_WINDOW_DIR", registry.string());
#endif
}

// Ends the lobbies a test left running, for example after a failed assertion. A test that has
// waited for a lobby's exit itself must take the pid out of running first, since the number may by
// then belong to another process.
void LobbyFixture::TearDown() {
    for (int pid : running) {
        proc::Kill(pid);
        proc::WaitExitCode(pid);
    }
#ifndef _WIN32
    testsupport::UnsetEnvironment("QUILLARN_WINDOW_DIR");
#endif
}

fs::path LobbyFixture::Updater() const { return install / proc::ExecutableFileName("Quillarn"); }

void LobbyFixture::WriteScript(const fs::path& path, const std::string& body, fs::perms mode) {
    testsupport::WriteFile(path, body);
    fs::permissions(path, mode, fs::perm_options::replace);
}

std::string LobbyFixture::FakeUpdater(const std::string& tag) {
#ifdef _WIN32
    // A program of its own, with the tag after its last byte, where the program reads it.
    return testsupport::ReadFile(LOBBY_FAKE_UPDATER) + "\nTAG:" + tag;
#else
    return "#!/bin/sh\necho \"$(pwd) " + tag + "\" >> updater.marker\n";
#endif
}

int LobbyFixture::StartLobby(const std::vector<std::string>& args) {
    int pid = proc::SpawnWaitable((install / "Orrinvale").string(), args, root.string());  // ".exe" added on Windows
    EXPECT_GT(pid, 0);
    if (pid <= 0) return pid;
    // Recorded before the wait for the window, so that a lobby that never shows one is still ended
    // by TearDown.
    running.push_back(pid);
    EXPECT_TRUE(Eventually([&] { return LobbyWindow(pid).has_value(); })) << "the lobby's window never appeared";
    return pid;
}

std::optional<ipc::WindowInfo> LobbyFixture::LobbyWindow(int pid) const {
    for (const ipc::WindowInfo& w : ipc::ListWindows())
        if (w.pid == pid && w.className == "QVXOrrinvaleClass") return w;
    return std::nullopt;
}

void LobbyFixture::StopLobby(int pid) {
    // A failure here leaves only this function, not the test; the pid then stays in running for
    // TearDown.
    ASSERT_TRUE(proc::Terminate(pid));
    EXPECT_EQ(proc::WaitExitCode(pid), 0) << "a terminated lobby ends cleanly";
    running.erase(std::remove(running.begin(), running.end(), pid), running.end());
}

std::vector<std::string> LobbyFixture::LogLines() const { return ReadLines(install / "lobby.log"); }

std::vector<std::string> LobbyFixture::MarkerLines() const { return ReadLines(install / "updater.marker"); }

std::vector<ipc::WindowInfo> LobbyFixture::LobbyWindows() {
    std::vector<ipc::WindowInfo> lobbies;
    for (ipc::WindowInfo& w : ipc::ListWindows())
        if (w.className == "QVXOrrinvaleClass") lobbies.push_back(std::move(w));
    return lobbies;
}

// Up to 3000 checks with 10 ms between them allow at least 30 seconds. The check after the last
// sleep lets a condition that came true during it still count.
bool LobbyFixture::Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

int LobbyFixture::RunWinctl(const std::vector<std::string>& args, std::string* output) {
    const testsupport::ChildProcess::Result result =
        testsupport::ChildProcess::Run((fs::path(QUILLARN_BIN_DIR) / "quillarn-winctl").string(), args, root.string());
    if (output) {
        *output = result.out;
#ifdef _WIN32
        // A console program's text output ends its lines in "\r\n" on Windows.
        for (std::size_t at = output->find("\r\n"); at != std::string::npos; at = output->find("\r\n", at))
            output->erase(at, 1);
#endif
    }
    return result.exitCode;
}

}  // namespace lobbytest
