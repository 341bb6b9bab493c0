// Two updaters on one installation: a second started while a run goes on ends at once and
// changes nothing but the run log; a run killed while it held the installation does not
// block the next one.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/ipc/WindowRegistration.h"
#include "platform/proc/Process.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSite.h"

namespace fsys = std::filesystem;

namespace {

const std::string kBin = QUILLARN_BIN_DIR;
const std::string kOtherRun = "another run (process ";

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
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    before.erase("Quillarn.log");
    after.erase("Quillarn.log");
    EXPECT_TRUE(before == after);
    EXPECT_EQ(ManifestRequests(), 1);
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

}  // namespace
