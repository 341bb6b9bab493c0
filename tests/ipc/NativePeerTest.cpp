// Windows only: our registrations and the window system's own calls meet in both directions,
// so a lobby or an updater that uses FindWindow and SendMessage works with ours unchanged.
#include "RegistryFolderFixture.h"

#include "platform/ipc/WindowRegistration.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/proc/Process.h"
#include "platform/proc/Signals.h"
#include "tests/support/ChildProcess.h"

#include <mutex>
#include <vector>

namespace {

// Window messages in the system's numbering.
constexpr uint32_t kClose = 0x0010;
// This and the next two are the messages whose parameters the system reads as memory addresses;
// sending and posting them is expected to fail.
constexpr uint32_t kSetText = 0x000C;
constexpr uint32_t kGetText = 0x000D;
constexpr uint32_t kCopyData = 0x004A;

class NativePeer : public ipctest::RegistryFolderFixture {
protected:
    // Runs the peer program to its end. It exits with 0 and prints the answer as a decimal line,
    // or exits with 1 when FindWindowW knows no window of the class.
    static testsupport::ChildProcess::Result SendWithFindWindow(const std::string& className, const ipc::Message& m) {
        return testsupport::ChildProcess::Run(IPC_NATIVE_PEER, {"send", className, std::to_string(m.msg),
                                                                std::to_string(m.wParam), std::to_string(m.lParam)});
    }
};

TEST_F(NativePeer, SendMessageFromAnotherProgramReachesTheHandlerAndGetsItsAnswer) {
    // The lock and the list are declared before the window and so outlive it, as its handler uses
    // both.
    std::mutex mutex;
    std::vector<ipc::Message> received;
    ipc::WindowRegistration window("QVXNativePeerTarget", "target", [&](const ipc::Message& m) {
        std::lock_guard lock(mutex);
        received.push_back(m);
        // For the last message below this gives 7 * 10 - 3 = 67.
        return static_cast<int64_t>(m.wParam) * 10 + m.lParam;
    });
    const ipc::Message messages[] = {{1126, 1, 0}, {1126, 0, 0}, {0x8001, 7, -3}};
    for (const ipc::Message& m : messages) {
        // Lower case on purpose: the class was registered in mixed case and must be found all the
        // same.
        testsupport::ChildProcess::Result result = SendWithFindWindow("qvxnativepeertarget", m);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The peer switches its output to binary mode, so the line ends in a bare "\n" on Windows
        // too.
        EXPECT_EQ(result.out, std::to_string(static_cast<int64_t>(m.wParam) * 10 + m.lParam) + "\n");
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(received[i].msg, messages[i].msg);
        EXPECT_EQ(received[i].wParam, messages[i].wParam);
        EXPECT_EQ(received[i].lParam, messages[i].lParam);
    }
}

TEST_F(NativePeer, AGoneRegistrationIsNotFoundByFindWindow) {
    {
        // The inner block destroys the registration before the peer looks for it.
        ipc::WindowRegistration window("QVXNativePeerGone", "gone", [](const ipc::Message&) { return 1; });
    }
    // Exit code 1 is the peer's own sign for a missing window; wrong arguments would give 2.
    EXPECT_EQ(SendWithFindWindow("QVXNativePeerGone", {1126, 0, 0}).exitCode, 1);
}

TEST_F(NativePeer, AWindowOfTheSystemsOwnIsListedFoundAndAnswers) {
    // Arguments are code page 936 text: 自动更新.
    const int pid =
        proc::SpawnWaitable(IPC_NATIVE_PEER, {"window", "QVXNativePeerWindow", "\xD7\xD4\xB6\xAF\xB8\xFC\xD0\xC2"}, "");
    ASSERT_GT(pid, 0);
    std::optional<ipc::WindowInfo> window;
    // The peer needs a moment to create its window after the spawn returns. The pid check makes
    // sure that the window found is the one started here.
    ASSERT_TRUE(ipctest::Eventually([&] {
        window = ipc::FindTopWindow("qvxnativepeerwindow");
        return window && window->pid == pid;
    }));
    // The lookup used lower case, yet the name comes back as it was registered.
    EXPECT_EQ(window->className, "QVXNativePeerWindow");
    EXPECT_EQ(window->titleUtf8, "自动更新");
    EXPECT_FALSE(window->visible);
    EXPECT_TRUE(ipctest::Listed(window->endpoint));
    // The peer answers 3 * wParam + lParam: 3 * 4 + 1.
    EXPECT_EQ(ipc::SendWindowMessage(*window, {1126, 4, 1}), 13);
    // Both wParam and the answer need more than 32 bits, so cutting either one short would change
    // the result.
    EXPECT_EQ(ipc::SendWindowMessage(*window, {1126, 0x100000000ull, -1}), int64_t{0x300000000} - 1);
    EXPECT_TRUE(proc::Terminate(pid)) << "its window is asked to close";
    // WM_CLOSE makes the peer destroy its window, WM_DESTROY then posts the quit message, and the
    // message loop ends with a return of 0.
    EXPECT_EQ(proc::WaitExitCode(pid), 0);
    EXPECT_EQ(ipc::SendWindowMessage(*window, {1126, 4, 1}), std::nullopt) << "a gone window gives no answer";
}

// The handler speaks plain numbers: a message whose parameters the system reads as addresses is
// neither sent from here nor handed to a handler.
TEST_F(NativePeer, MessagesCarryingAddressesNeverReachAHandler) {
    std::mutex mutex;
    std::vector<uint32_t> received;
    ipc::WindowRegistration window("QVXNativePeerTarget", "title", [&](const ipc::Message& m) {
        std::lock_guard lock(mutex);
        received.push_back(m.msg);
        return 5;
    });
    ipc::WindowInfo info = *ipc::FindTopWindow("QVXNativePeerTarget");
    for (uint32_t msg : {kSetText, kGetText, kCopyData}) {
        // The handler would answer 5, so an empty result shows that it was not asked.
        EXPECT_EQ(ipc::SendWindowMessage(info, {msg, 0, 0x1234}), std::nullopt) << msg;
        EXPECT_FALSE(ipc::PostWindowMessage(info, {msg, 0, 0x1234})) << msg;
    }
    EXPECT_EQ(ipc::SendWindowMessage(info, {kClose, 0, 0}), 5) << "WM_CLOSE is the program's to answer";
    // The system's default handling of WM_CLOSE destroys a window. Still being listed shows that
    // the handler's answer took its place.
    EXPECT_TRUE(ipctest::Listed(info.endpoint)) << "and does not destroy the window";
    std::lock_guard lock(mutex);
    EXPECT_EQ(received, std::vector<uint32_t>{kClose});
}

}  // namespace
