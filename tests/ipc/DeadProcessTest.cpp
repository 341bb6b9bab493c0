#include "RegistryFolderFixture.h"
#include "tests/support/TestFiles.h"

#include "platform/ipc/WindowRegistration.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/proc/Process.h"
#include "platform/proc/Signals.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;

class OtherProcessWindow : public ipctest::RegistryFolderFixture {
protected:
    // Starts a process with a window of the class and waits until the window is published.
    int StartWindowProcess(const std::string& className) {
        // The pid comes back even when the window never appeared, after 6000 rounds of 5 ms, about
        // 30 seconds plus lookup time. Callers therefore assert on FindOf before they use the
        // window.
        int pid = proc::SpawnWaitable(IPC_TEST_WINDOW, {className, "title of " + className}, "");
        EXPECT_GT(pid, 0);
        // Bounded so a broken helper fails the test instead of hanging it.
        for (int i = 0; i < 6000 && !FindOf(pid, className); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pid;
    }

    // The pid check keeps a window of the same class in some other process from passing for the
    // helper's. Just the one window that FindTopWindow picks is looked at.
    static std::optional<ipc::WindowInfo> FindOf(int pid, const std::string& className) {
        std::optional<ipc::WindowInfo> w = ipc::FindTopWindow(className);
        return w && w->pid == pid ? w : std::nullopt;
    }

#ifndef _WIN32
    // A pid that surely belongs to no process any more.
    static int DeadPid() {
        int pid = proc::SpawnWaitable(IPC_TEST_WINDOW, {}, "");  // exits at once: wrong arguments
        // An ended child keeps its pid as a zombie until it is waited for, so the pid counts as
        // dead only after this call.
        proc::WaitExitCode(pid);
        return pid;
    }
#endif
};

TEST_F(OtherProcessWindow, AnswersMessagesFromThisProcess) {
    int pid = StartWindowProcess("TestWindow");
    std::optional<ipc::WindowInfo> window = FindOf(pid, "TestWindow");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->titleUtf8, "title of TestWindow");
    // The helper answers wParam + lParam, here 40 + 2.
    EXPECT_EQ(ipc::SendWindowMessage(*window, {1126, 40, 2}), 42);

    EXPECT_TRUE(proc::Terminate(pid));
    // The helper returns 0 from main once its wait for termination is over, and that return is
    // what destroys its registration.
    EXPECT_EQ(proc::WaitExitCode(pid), 0) << "a terminated window process ends cleanly";
    EXPECT_FALSE(ipc::FindTopWindow("TestWindow"));
    EXPECT_FALSE(ipctest::Listed(window->endpoint));
    // On Windows nothing is written to this folder, so there the check holds by itself.
    EXPECT_TRUE(ipctest::FolderContents(folder).empty()) << "a clean exit removes the registration";
}

#ifdef _WIN32
TEST_F(OtherProcessWindow, OfAKilledProcessIsGoneAndCannotBeSentTo) {
    int pid = StartWindowProcess("TestWindow");
    std::optional<ipc::WindowInfo> window = FindOf(pid, "TestWindow");
    ASSERT_TRUE(window);
    ASSERT_TRUE(proc::Kill(pid));
    EXPECT_EQ(proc::WaitExitCode(pid), proc::kKilledExitCode);
    EXPECT_TRUE(ipctest::Eventually([&] { return !ipctest::Listed(window->endpoint); }));
    EXPECT_EQ(ipc::SendWindowMessage(*window, {0x401, 0, 0}), std::nullopt);
}
#else
// The entries in the registry folder are the POSIX registry's own: a killed process leaves its
// socket and description behind, and the next reader clears them.
TEST_F(OtherProcessWindow, OfAKilledProcessIsIgnoredAndItsEntryCleaned) {
    int pid = StartWindowProcess("TestWindow");
    std::optional<ipc::WindowInfo> window = FindOf(pid, "TestWindow");
    ASSERT_TRUE(window);
    // Gives the folder one live entry beside the dead one, to show that cleaning tells them apart.
    ipc::WindowRegistration survivor("Survivor", "s", [](const ipc::Message&) { return 3; });

    ASSERT_TRUE(proc::Kill(pid));
    proc::WaitExitCode(pid);
    // The survivor accounts for two files, so a third one must come from the killed process.
    EXPECT_GT(ipctest::FolderContents(folder).size(), 2u) << "the killed process left its entry behind";

    // Sent before the listing below clears the dead entry, so the refusal is seen while its files
    // still exist.
    EXPECT_EQ(ipc::SendWindowMessage(*window, {0x401, 0, 0}), std::nullopt);
    std::vector<ipc::WindowInfo> windows = ipc::ListWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].className, "Survivor");
    EXPECT_EQ(ipctest::FolderContents(folder).size(), 2u) << "only the survivor's socket and description remain";
}

TEST_F(OtherProcessWindow, LeftoversOfDeadProcessesAreCleanedAndLiveOnesKept) {
    ipc::WindowRegistration survivor("Survivor", "s", [](const ipc::Message&) { return 3; });
    const std::string dead = text::Format("w%d-000001-0000abcd", DeadPid());
    // A garbled description of a live process may be one being replaced: ignored, not removed.
    const std::string live = text::Format("w%d-999999-0000abcd", ipc::FindTopWindow("Survivor")->pid);
    for (const char* suffix : {".tmp", ".sock", ".win"}) {
        testsupport::WriteFile(folder / (dead + suffix), "garbage");
        testsupport::WriteFile(folder / (live + suffix), "garbage");
    }
    testsupport::WriteFile(folder / "unrelated.txt", "kept");

    std::vector<ipc::WindowInfo> windows = ipc::ListWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].className, "Survivor");
    std::vector<std::string> left = ipctest::FolderContents(folder);
    EXPECT_EQ(left.size(), 2u + 3u + 1u);
    for (const char* suffix : {".tmp", ".sock", ".win"}) {
        EXPECT_EQ(std::count(left.begin(), left.end(), dead + suffix), 0) << suffix;
        EXPECT_EQ(std::count(left.begin(), left.end(), live + suffix), 1) << suffix;
    }
    EXPECT_EQ(std::count(left.begin(), left.end(), "unrelated.txt"), 1);
}
#endif

}  // namespace
