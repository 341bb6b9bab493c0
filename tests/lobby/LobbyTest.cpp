/*
 * Checks the lobby from outside, as a separate process: what it logs, how it answers window
 * messages, when it exits, and how it replaces and starts its updater. Each test starts one or two
 * lobbies through the fixture, sends messages to the windows found by pid, and compares the whole
 * log with the lines expected. A lobby is ended either by StopLobby or by a notification that
 * makes it exit on its own.
 */
#include "LobbyFixture.h"
#include "tests/support/TestFiles.h"

#include "platform/ipc/WindowRegistry.h"
#include "platform/proc/Process.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using lobbytest::LobbyFixture;
using Lines = std::vector<std::string>;

// The notification's first parameter decides what follows: in these tests 0 and 7 leave the lobby
// running, while 1 makes it exit after answering.
constexpr uint32_t updateNotify = 1126;

class LobbyTest : public LobbyFixture {};

TEST_F(LobbyTest, LogsItsStartAndStartsTheUpdaterInItsOwnFolder) {
    int pid = StartLobby({"-x", "two words"});
    // Polled, because the updater is a process of its own and may write its marker after the
    // lobby's window is up.
    ASSERT_TRUE(Eventually([&] { return !MarkerLines().empty(); })) << "the updater was not started";
    // StartLobby uses root as the working folder, so finding install here shows that the lobby
    // chose the updater's folder itself.
    EXPECT_EQ(MarkerLines(), Lines{install.string() + " old"});
    EXPECT_EQ(LogLines(), Lines{"start -x two words"});
    std::optional<ipc::WindowInfo> window = LobbyWindow(pid);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->titleUtf8, "Orrinvale");
    StopLobby(pid);
    EXPECT_TRUE(LobbyWindows().empty()) << "the registration goes with the lobby";
}

TEST_F(LobbyTest, LogsEveryUpdateNotificationAndKeepsRunningOnZero) {
    int pid = StartLobby({"-noupdate"});
    std::optional<ipc::WindowInfo> window = LobbyWindow(pid);
    ASSERT_TRUE(window);
    EXPECT_EQ(ipc::SendWindowMessage(*window, {updateNotify, 0, 0}), 0);
    EXPECT_EQ(ipc::SendWindowMessage(*window, {updateNotify, 0, 0}), 0);
    EXPECT_EQ(ipc::SendWindowMessage(*window, {0x10, 1, 0}), 0) << "other messages are answered, not logged";
    EXPECT_EQ(ipc::SendWindowMessage(*window, {updateNotify, 7, 0}), 0);
    // Read without polling: a notification has to be in the log by the time its sender gets the
    // answer. The 0x10 message leaves no line.
    EXPECT_EQ(LogLines(), (Lines{"start -noupdate", "notify 0", "notify 0", "notify 7"}));
    EXPECT_TRUE(LobbyWindow(pid));
    StopLobby(pid);
}

TEST_F(LobbyTest, EndsAfterAnsweringANotificationThatAnUpdateRunFollows) {
    int pid = StartLobby({"-noupdate"});
    std::optional<ipc::WindowInfo> window = LobbyWindow(pid);
    ASSERT_TRUE(window);
    EXPECT_EQ(ipc::SendWindowMessage(*window, {updateNotify, 1, 0}), 0) << "the sender gets its answer";
    EXPECT_EQ(proc::WaitExitCode(pid), 0);
    // The wait above has already collected the process, so TearDown must not kill or wait for this
    // pid again.
    running.clear();
    EXPECT_EQ(LogLines(), (Lines{"start -noupdate", "notify 1"}));
    EXPECT_TRUE(LobbyWindows().empty());
}

TEST_F(LobbyTest, WithNoupdateTheUpdaterIsNotStarted) {
    int pid = StartLobby({"-noupdate"});
    StopLobby(pid);  // the lobby starts the updater, if at all, before it waits to be stopped
    // Room for a wrongly started script to leave its mark.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(install / "updater.marker"));
    EXPECT_EQ(LogLines(), Lines{"start -noupdate"});
}

TEST_F(LobbyTest, PutsTheNewUpdaterInPlaceBeforeStartingIt) {
    // The new file is deliberately not executable. It can run only if the lobby gives it the mode
    // of the updater it replaces, 0755 from SetUp.
    WriteScript(install / "Quillarn.EX_", FakeUpdater("new"), fs::perms(0644));
    int pid = StartLobby({});
    ASSERT_TRUE(Eventually([&] { return !MarkerLines().empty(); }));
    EXPECT_EQ(MarkerLines(), Lines{install.string() + " new"});
    EXPECT_FALSE(fs::exists(install / "Quillarn.EX_"));
#ifndef _WIN32
    EXPECT_EQ(fs::status(Updater()).permissions() & fs::perms::all, fs::perms(0755))
        << "the replaced updater's permission bits are kept";
#endif
    StopLobby(pid);
}

TEST_F(LobbyTest, PutsTheNewUpdaterInPlaceEvenWithoutAnUpdateRun) {
    WriteScript(install / "Quillarn.EX_", FakeUpdater("new"), fs::perms(0600));
    int pid = StartLobby({"-noupdate"});
    // No polling here either: the replacement has to be finished before the window appears, which
    // is when StartLobby returns.
    EXPECT_FALSE(fs::exists(install / "Quillarn.EX_"));
    EXPECT_EQ(testsupport::ReadFile(Updater()), FakeUpdater("new"));
#ifndef _WIN32
    EXPECT_EQ(fs::status(Updater()).permissions() & fs::perms::all, fs::perms(0755));
#endif
    StopLobby(pid);
}

TEST_F(LobbyTest, AMissingUpdaterDoesNotStopTheLobby) {
    fs::remove(Updater());
    int pid = StartLobby({});
    std::optional<ipc::WindowInfo> window = LobbyWindow(pid);
    ASSERT_TRUE(window);
    EXPECT_EQ(ipc::SendWindowMessage(*window, {updateNotify, 0, 0}), 0);
    EXPECT_EQ(LogLines(), (Lines{"start", "notify 0"}));
    StopLobby(pid);
}

TEST_F(LobbyTest, TwoLobbiesShareOneLogWithoutLosingLines) {
    int first = StartLobby({"-noupdate", "first"});
    // The first StartLobby returned only after its window was seen, so the first lobby is the
    // older of the two in the check below.
    int second = StartLobby({"-noupdate", "second"});
    ASSERT_EQ(LobbyWindows().size(), 2u);
#ifndef _WIN32
    EXPECT_EQ(ipc::FindTopWindow("QVXOrrinvaleClass")->pid, first) << "the oldest window is found first";
#endif
    // Twenty rounds with one notification to each lobby make 40 lines, and the two start lines
    // bring the log to 42. A lobby that overwrote the other's lines would leave fewer.
    for (int i = 0; i < 20; ++i) {
        ipc::SendWindowMessage(*LobbyWindow(first), {updateNotify, 0, 0});
        ipc::SendWindowMessage(*LobbyWindow(second), {updateNotify, 0, 0});
    }
    StopLobby(first);
    StopLobby(second);
    Lines lines = LogLines();
    EXPECT_EQ(lines.size(), 2u + 40u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "notify 0"), 40);
}

}  // namespace
