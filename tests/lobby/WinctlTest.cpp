#include "LobbyFixture.h"

#include "platform/ipc/WindowRegistration.h"
#include "platform/ipc/WindowRegistry.h"

#include "platform/proc/Process.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"

#include <atomic>

namespace {

using lobbytest::LobbyFixture;

class WinctlTest : public LobbyFixture {};

TEST_F(WinctlTest, SendsToTheLobbyAndPrintsTheResult) {
    int pid = StartLobby({"-noupdate"});
    std::string output;
    EXPECT_EQ(RunWinctl({"send", "QVXOrrinvaleClass", "1126", "0x0", "0"}, &output), 0);
    EXPECT_EQ(output, "0\n");
    // The class name matches whatever its case, and 0x466 is the same message as 1126 above.
    EXPECT_EQ(RunWinctl({"send", "qvxorrinvaleclass", "0x466", "1", "0"}, &output), 0);
    EXPECT_EQ(proc::WaitExitCode(pid), 0) << "notify 1 ends the lobby";
    running.clear();
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"start -noupdate", "notify 0", "notify 1"}));
}

TEST_F(WinctlTest, PassesEveryFieldAndPrintsSignedResults) {
    // Atomic because the handler runs while this thread is blocked in RunWinctl, waiting for the
    // program to end.
    std::atomic<uint64_t> lastW{0};
    ipc::WindowRegistration window("Echo", "echo", [&](const ipc::Message& m) {
        lastW = m.wParam;
        // Mixes two fields into one signed result: -0x20 is -32, less 0x10, which is 16, gives the
        // -48 expected below.
        return m.lParam - static_cast<int64_t>(m.msg);
    });
    std::string output;
    EXPECT_EQ(RunWinctl({"send", "Echo", "0x10", "0xFFFFFFFFFFFFFFFF", "-0x20"}, &output), 0);
    EXPECT_EQ(output, "-48\n");
    EXPECT_EQ(lastW.load(), UINT64_MAX);
}

TEST_F(WinctlTest, ListsOneLinePerWindow) {
    ipc::WindowRegistration a("Dialog", "自动更新", [](const ipc::Message&) { return 0; });
    ipc::WindowRegistration b("MessageBox", "two\tparts\nline", [](const ipc::Message&) { return 0; });
    b.SetVisible(true);
    std::string output;
    EXPECT_EQ(RunWinctl({"list"}, &output), 0);
    // Both windows are registered by this process, so one pid serves for both lines.
    std::string pid = std::to_string(ipc::FindTopWindow("Dialog")->pid);
    const std::string dialog = pid + "\tDialog\t自动更新\thidden\n";
    // The tab and the line break inside the title come out as question marks; left as they are,
    // they would split the line's four columns or the line itself.
    const std::string box = pid + "\tMessageBox\ttwo?parts?line\tvisible\n";
#ifdef _WIN32
    // The desktop's list holds every window, in its own order: these two appear once each.
    for (const std::string& line : {dialog, box}) {
        std::size_t at = output.find(line);
        EXPECT_TRUE(at != std::string::npos && (at == 0 || output[at - 1] == '\n')) << output;
        EXPECT_EQ(output.find(line, at + 1), std::string::npos) << output;
    }
#else
    EXPECT_EQ(output, dialog + box);
#endif
}

struct FailureCase {
    std::vector<std::string> args;
    int exitCode;
};

TEST_F(WinctlTest, ReportsMissingWindowsAndBadArgumentsWithDistinctExitCodes) {
    ipc::WindowRegistration window("Echo", "echo", [](const ipc::Message&) { return 0; });
    const FailureCase cases[] = {
        {{"send", "NoSuchClass", "1", "0", "0"}, 1},
        {{"wait", "NoSuchClass", "0"}, 1},
        {{}, 2},
        {{"bogus"}, 2},
        {{"list", "extra"}, 2},
        {{"send", "Echo", "1", "0"}, 2},
        {{"send", "Echo", "x", "0", "0"}, 2},
        {{"send", "Echo", "1", "0", "99999999999999999999"}, 2},
        {{"wait", "Echo"}, 2},
    };
    for (const FailureCase& c : cases) {
        std::string output;
        EXPECT_EQ(RunWinctl(c.args, &output), c.exitCode) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(output, "") << "failures print nothing on standard output";
    }
    EXPECT_EQ(RunWinctl({"wait", "echo", "1000"}), 0);
    std::string help;
    EXPECT_EQ(RunWinctl({"--help"}, &help), 0);
    EXPECT_NE(help.find("send <class> <msg> <wParam> <lParam>"), std::string::npos);
}

#ifndef _WIN32
// The lobby refuses a registry folder that others may use; the tool says so as well, instead of
// listing no window as if there were none.
TEST_F(WinctlTest, RegistryFolderOthersMayUseIsReportedNotListedAsEmpty) {
    ipc::WindowRegistration window("Echo", "echo", [](const ipc::Message&) { return 0; });
    const std::string winctl = (std::filesystem::path(QUILLARN_BIN_DIR) / "quillarn-winctl").string();
    std::filesystem::permissions(registry, std::filesystem::perms(0750), std::filesystem::perm_options::replace);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"list"}, {"send", "Echo", "1", "0", "0"}, {"wait", "Echo", "0"}}) {
        const testsupport::ChildProcess::Result result = testsupport::ChildProcess::Run(winctl, args);
        EXPECT_EQ(result.exitCode, 3) << args[0];
        EXPECT_EQ(result.out, "") << args[0];
        EXPECT_NE(result.err.find(registry.string() + ": open to other users"), std::string::npos) << result.err;
    }

    std::filesystem::permissions(registry, std::filesystem::perms(0700), std::filesystem::perm_options::replace);
    std::string output;
    EXPECT_EQ(RunWinctl({"list"}, &output), 0);
    EXPECT_NE(output.find("\tEcho\techo\t"), std::string::npos) << output;

    // A folder that no window has made yet holds no window: not a fault.
    testsupport::ScopedEnvironment unmade("QUILLARN_WINDOW_DIR", (root / "not-made-yet").string());
    EXPECT_EQ(RunWinctl({"list"}, &output), 0);
    EXPECT_EQ(output, "");
}
#endif

}  // namespace
