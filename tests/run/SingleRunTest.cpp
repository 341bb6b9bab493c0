// Two updaters on one installation: a second started while a run goes on asks the running
// one's window to come to the front, ends at once and changes nothing but the run log; a run
// killed while it held the installation does not block the next one.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/fs/File.h"
#include "platform/ipc/WindowRegistration.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/proc/Process.h"
#include "platform/ui/Messages.h"
#include "updater/digest/Md5.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSite.h"

namespace fsys = std::filesystem;

namespace {

const std::string kBin = QUILLARN_BIN_DIR;
const std::string kOtherRun = "another run (process ";
const std::string kAsked = "(its window was asked to come to the front)";
const std::string kNotAsked = "(no shown window of it to bring to the front)";

using testsupport::ReadFile;
using testsupport::WriteFile;

class SingleRunTest : public ::testing::Test {
protected:
    SingleRunTest() {
        fsys::create_directories(m_root / "windows");
        fsys::permissions(m_root / "windows", fsys::perms::owner_all);
        setenv("QUILLARN_WINDOW_DIR", (m_root / "windows").c_str(), 1);
        setenv("QUILLARN_HEADLESS", "1", 1);
        // The lobby's window, so that a run goes on to ask for the manifest.
        m_lobby = std::make_unique<ipc::WindowRegistration>("QVXOrrinvaleClass", "lobby",
                                                            [](const ipc::Message&) { return int64_t(0); });
        // The manifest never comes: a byte now and then keeps a run waiting for it until it is killed.
        m_site.Route("/update.xml", [this](const httplib::Request&, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                ++m_manifestRequests;
            }
            m_requested.notify_all();
            response.set_chunked_content_provider("text/xml", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return offset < 1000 && sink.write(" ", 1);
            });
        });
        fsys::create_directories(m_install);
        fsys::copy_file(kBin + "/Quillarn", m_install / "Quillarn");
        WriteFile(m_install / "Quillarn.INI", "[Download]\nsite1=" + m_site.BaseUrl() + "\n");
        WriteFile(m_install / "readme.txt", "installed\n");
    }
    ~SingleRunTest() override {
        for (int pid : m_running) ::kill(pid, SIGKILL);
        for (int pid : m_running) proc::WaitExitCode(pid);
        m_lobby.reset();
    }

    int StartRun() {
        const int pid = proc::SpawnWaitable((m_install / "Quillarn").string(), {}, m_install.string());
        m_running.insert(pid);
        return pid;
    }
    int WaitForEnd(int pid) {
        m_running.erase(pid);
        return proc::WaitExitCode(pid);
    }
    void Kill(int pid) {
        ::kill(pid, SIGKILL);
        EXPECT_EQ(WaitForEnd(pid), 128 + SIGKILL);
    }

    // Until `count` runs asked for the manifest, that is, got past the guard.
    bool WaitForManifestRequests(int count) {
        std::unique_lock lock(m_mutex);
        return m_requested.wait_for(lock, std::chrono::seconds(60), [&] { return m_manifestRequests >= count; });
    }
    int ManifestRequests() {
        std::lock_guard lock(m_mutex);
        return m_manifestRequests;
    }

    std::string Log() const {
        return fsys::exists(m_install / "Quillarn.log") ? ReadFile(m_install / "Quillarn.log") : "";
    }

    testsupport::TempFolder m_temp;
    fsys::path m_root = m_temp.Path();
    fsys::path m_install = m_root / "install";
    std::mutex m_mutex;  // the site's threads use these until it stops
    std::condition_variable m_requested;
    int m_manifestRequests = 0;
    testsupport::TestSite m_site;
    std::unique_ptr<ipc::WindowRegistration> m_lobby;
    std::set<int> m_running;  // killed at the end of a failed case
};

TEST_F(SingleRunTest, ASecondStartWhileARunGoesOnEndsAtOnceAndOnlyLogsWhy) {
    const int first = StartRun();
    ASSERT_TRUE(WaitForManifestRequests(1));
    testsupport::FileTree before = testsupport::ReadTree(m_install);

    EXPECT_EQ(WaitForEnd(StartRun()), 0);
    testsupport::FileTree after = testsupport::ReadTree(m_install);
    const std::string logBefore = before["Quillarn.log"];
    const std::string logAfter = after["Quillarn.log"];
    ASSERT_EQ(logAfter.compare(0, logBefore.size(), logBefore), 0);
    const std::string added = logAfter.substr(logBefore.size());
    EXPECT_NE(added.find(kOtherRun + std::to_string(first) + ")"), std::string::npos) << added;
    // The run keeps its window hidden while it reads the manifest: none to bring forward yet.
    EXPECT_NE(added.find(kNotAsked), std::string::npos) << added;
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    before.erase("Quillarn.log");
    after.erase("Quillarn.log");
    EXPECT_TRUE(before == after);
    EXPECT_EQ(ManifestRequests(), 1);
    Kill(first);
}

// Until process `pid` shows its update window (it does once it knows what to fetch).
bool WaitForShownDialog(int pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const ipc::WindowInfo& w : ipc::ListWindows())
            if (w.pid == pid && w.className == "Dialog" && w.visible) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(SingleRunTest, ASecondStartWhileTheRunShowsItsWindowAsksItToComeToTheFront) {
    const std::string body(1000, 'x');
    m_site.Route("/update.xml", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content("<manifest><velmora><item name=\"slow.dat\" size=\"1000\" key=\"" +
                                 Md5::HexOf(body.data(), body.size()) + "\"/></velmora></manifest>",
                             "text/xml");
    });
    // The item never completes: a byte now and then keeps the run fetching it until it is killed.
    m_site.Route("/slow.dat", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
            if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return offset < 999 && sink.write("x", 1);
        });
    });
    const int first = StartRun();
    ASSERT_TRUE(WaitForShownDialog(first));
    const std::string logBefore = Log();

    EXPECT_EQ(WaitForEnd(StartRun()), 0);
    const std::string added = Log().substr(logBefore.size());
    EXPECT_NE(added.find(kOtherRun + std::to_string(first) + ")"), std::string::npos) << added;
    EXPECT_NE(added.find(kAsked), std::string::npos) << added;
    Kill(first);
}

TEST_F(SingleRunTest, ARunKilledWhileHoldingTheInstallationDoesNotBlockTheNext) {
    const int first = StartRun();
    ASSERT_TRUE(WaitForManifestRequests(1));
    Kill(first);
    const int next = StartRun();
    ASSERT_TRUE(WaitForManifestRequests(2));
    Kill(next);
    EXPECT_EQ(Log().find(kOtherRun), std::string::npos);
}

// A window of the test process, standing in for a running updater's, that records what reaches it.
class RecordedWindow {
public:
    RecordedWindow(const std::string& className, bool visible)
        : m_registration(className, className, [this](const ipc::Message& m) {
              std::lock_guard lock(m_mutex);
              m_received.push_back(m.msg == ui::WM_SYSCOMMAND ? m.wParam : 0);
              return int64_t(0);
          }) {
        m_registration.SetVisible(visible);
    }
    // The SC_ commands received so far. A message sent now is handled after every earlier
    // one, so what the ended updater posted is all in.
    std::vector<uint64_t> Commands() {
        for (const ipc::WindowInfo& w : ipc::ListWindows())
            if (w.endpoint == m_registration.GetEndpoint()) ipc::SendWindowMessage(w, {ui::WM_NULL, 0, 0});
        std::lock_guard lock(m_mutex);
        std::vector<uint64_t> commands;
        for (uint64_t c : m_received)
            if (c) commands.push_back(c);
        return commands;
    }

private:
    std::mutex m_mutex;
    std::vector<uint64_t> m_received;
    ipc::WindowRegistration m_registration;  // last: goes first, while the rest is still there
};

struct FrontCase {
    const char* name;
    bool dialogShown;
    bool boxShown;
    bool dialogAsked;
    bool boxAsked;
};

class SingleRunFrontTest : public SingleRunTest, public ::testing::WithParamInterface<FrontCase> {};

// This process holds the installation as a run would, with the windows of the case.
TEST_P(SingleRunFrontTest, ASecondStartAsksTheRunningWindowToComeToTheFront) {
    const FrontCase& c = GetParam();
    fs::File lock;
    ASSERT_TRUE(lock.Open((m_install / "Quillarn.lock").string(),
                          fs::File::modeCreate | fs::File::modeReadWrite | fs::File::shareDenyWrite));
    const std::string pid = std::to_string(getpid());
    lock.Write(pid.data(), unsigned(pid.size()));
    RecordedWindow dialog("Dialog", c.dialogShown);
    std::optional<RecordedWindow> box;
    if (c.boxShown) box.emplace("MessageBox", true);

    EXPECT_EQ(WaitForEnd(StartRun()), 0);
    const std::vector<uint64_t> restore{ui::SC_RESTORE};
    EXPECT_EQ(dialog.Commands(), c.dialogAsked ? restore : std::vector<uint64_t>{});
    if (box) {
        EXPECT_EQ(box->Commands(), c.boxAsked ? restore : std::vector<uint64_t>{});
    }
    const std::string log = Log();
    EXPECT_NE(log.find(kOtherRun + pid + ")"), std::string::npos) << log;
    EXPECT_NE(log.find(c.dialogAsked || c.boxAsked ? kAsked : kNotAsked), std::string::npos) << log;
    EXPECT_EQ(ManifestRequests(), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, SingleRunFrontTest,
                         ::testing::Values(FrontCase{"shownDialog", true, false, true, false},
                                           FrontCase{"hiddenDialog", false, false, false, false},
                                           // The box waits for an answer: it is the one to see.
                                           FrontCase{"boxOverTheDialog", true, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
