// Whole update runs with the real programs: the stand-in lobby starts Quillarn, which
// checks the site, downloads, installs and starts the lobby again.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/ipc/WindowRegistry.h"
#include "platform/proc/Process.h"
#include "tests/run/RunningPrograms.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSite.h"
#include "updater/digest/Md5.h"

namespace fsys = std::filesystem;

namespace {

// Runs real copies of the lobby and the updater in a temporary folder against a local web server,
// and judges each run by its traces: the lobby's log, the installed files and the server's request
// list. The fixture prepares the folder and the window directory; a test then writes the settings,
// which need the server's address, and starts the lobby, or the updater directly. As the programs
// run on their own, tests poll with WaitUntil for a logged event, a window or a file before they
// look at results. Processes are recognised by the full path of their program, which also lets the
// fixture stop leftovers at the end.
const std::string kBin = QUILLARN_BIN_DIR;

using testsupport::ReadFile;
using testsupport::WriteFile;

using runtests::ProcessesOf;
using runtests::WaitUntil;

std::string Digest(const std::string& bytes) { return Md5::HexOf(bytes.data(), bytes.size()); }

class WholeRunTest : public ::testing::Test {
protected:
    WholeRunTest() {
        m_install = m_root / "install";
        m_windows = m_root / "windows";
        fsys::create_directories(m_install);
        fsys::create_directories(m_windows);
        fsys::permissions(m_windows, fsys::perms::owner_all);
        // Set before a program is spawned or a window looked up, because the test's own window
        // searches and the programs must agree on the directory.
        setenv("QUILLARN_WINDOW_DIR", m_windows.c_str(), 1);
        setenv("QUILLARN_HEADLESS", "1", 1);
        // Copies, not the built programs themselves: the update replaces Quillarn, and a path
        // inside this test's folder tells its processes from those of other runs.
        for (const char* program : {"Orrinvale", "Quillarn"})
            fsys::copy_file(kBin + "/" + program, m_install / program);
    }
    ~WholeRunTest() override { StopProgramsOf(m_install); }

    // The updater first, so it cannot start another lobby, then the lobbies.
    static void StopProgramsOf(const fsys::path& folder) {
        // The signal goes out again on every poll until the list is empty, which also catches a
        // process started between two looks. After 20 seconds it moves on to the next program
        // without reporting a failure.
        for (const char* program : {"Quillarn", "Orrinvale"}) {
            const std::string path = (folder / program).string();
            WaitUntil(
                [&] {
                    for (int pid : ProcessesOf(path)) ::kill(pid, SIGTERM);
                    return ProcessesOf(path).empty();
                },
                20);
        }
    }

    void WriteSettings(const std::string& site, const std::string& download = "") {
        WriteFile(m_install / "Quillarn.INI", "[Download]\nsite1=" + site + "\n" + download);
    }

    // Runs the release tool over a release folder into a site folder.
    fsys::path Publish(const fsys::path& release) {
        const fsys::path site = m_root / "site";
        const int pid = proc::SpawnWaitable(kBin + "/quillarn-publish", {"--new-site", release.string(), site.string()},
                                            m_root.string());
        EXPECT_EQ(proc::WaitExitCode(pid), 0);
        return site;
    }

    int StartLobby(const std::vector<std::string>& args = {}) {
        return proc::SpawnWaitable((m_install / "Orrinvale").string(), args, m_install.string());
    }

    // Keeps the log's order and drops lines that begin with neither "start" nor "notify". The log
    // accumulates over several lobbies in one folder, so a later run's events follow the earlier
    // ones.
    std::vector<std::string> LobbyEvents() const {
        std::vector<std::string> lines;
        std::istringstream in(LobbyLog());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("start", 0) == 0 || line.rfind("notify", 0) == 0) lines.push_back(line);
        return lines;
    }

    // A log not yet written reads as empty, so tests may poll before the lobby has logged
    // anything.
    std::string LobbyLog() const { return testsupport::ReadFileIfPresent(m_install / "lobby.log").value_or(""); }

    bool LobbyLogged(const std::string& line) const {
        const auto events = LobbyEvents();
        return std::find(events.begin(), events.end(), line) != events.end();
    }

    static std::string OpenWindows() {
        std::string list;
        for (const auto& window : ipc::ListWindows()) list += window.className + " '" + window.titleUtf8 + "'\n";
        return list;
    }

    // Also true before the updater has started. Wait first for something that shows it ran, such
    // as a "notify" line or its window.
    bool QuillarnEnded() const { return ProcessesOf((m_install / "Quillarn").string()).empty(); }

    int Winctl(const std::vector<std::string>& args) {
        return proc::WaitExitCode(proc::SpawnWaitable(kBin + "/quillarn-winctl", args, m_root.string()));
    }

    // m_temp must stay declared before m_root, which is initialised from it.
    testsupport::TempFolder m_temp;
    const fsys::path m_root = m_temp.Path();
    fsys::path m_install, m_windows;
};

TEST_F(WholeRunTest, UpdatesFilesPackagesAndItselfThenRestartsTheLobby) {
    WriteFile(m_install / "readme.txt", "version 1\n");
    WriteFile(m_install / "data/stale.txt", "left from version 1\n");
    WriteFile(m_install / "docs/guide.txt", "old guide\n");
    // A nested item is received into the same folder below the download folder, which
    // must exist already.
    fsys::create_directories(m_install / "Update/docs");

    const fsys::path release = m_root / "release";
    WriteFile(release / "readme.txt", "Orrinvale lobby, version 2 of the readme\n");
    WriteFile(release / "data/maps/forest.map", std::string(200000, 'f'));
    WriteFile(release / "data/run.sh", "#!/bin/sh\necho ok\n");
    fsys::permissions(release / "data/run.sh",
                      fsys::perms::owner_all | fsys::perms::group_read | fsys::perms::others_read);
    WriteFile(release / "a.b/inner.txt", "dotted package\n");
    // Extra bytes at the end change the digest, so the updater counts as new, yet leave the
    // program runnable, which the second run below depends on.
    const std::string newUpdater = ReadFile(kBin + "/Quillarn") + "\n# next release\n";
    WriteFile(release / "Quillarn", newUpdater);
    const fsys::path site = Publish(release);

    // A nested plain item the release tool does not make: added to the manifest by hand.
    const std::string guide = "new guide, long enough to pass the body test\n";
    WriteFile(site / "docs/guide.txt", guide);
    std::string manifest = ReadFile(site / "update.xml");
    // Inserts before the closing tag, replacing nothing. Size and key are computed from the same
    // string that is served, so the item passes as genuine.
    manifest.replace(
        manifest.find("</velmora>"), 0,
        "<item name=\"docs/guide.txt\" size=\"" + std::to_string(guide.size()) + "\" key=\"" + Digest(guide) + "\"/>");
    WriteFile(site / "update.xml", manifest);

    testsupport::TestSite server;
    server.ServeFiles(site.string());
    WriteSettings(server.BaseUrl());

    const int lobby = StartLobby();
    // The restart is the last lobby event of the run, so waiting for it first means the earlier
    // steps are done before the exit code and files are examined.
    ASSERT_TRUE(WaitUntil([&] { return LobbyLogged("start -noupdate"); })) << LobbyLog() << OpenWindows();
    EXPECT_EQ(proc::WaitExitCode(lobby), 0);  // the first lobby ended on "notify 1"
    ASSERT_TRUE(WaitUntil([&] { return QuillarnEnded(); }));

    EXPECT_EQ(LobbyEvents(), (std::vector<std::string>{"start", "notify 1", "start -noupdate"}));
    EXPECT_EQ(ReadFile(m_install / "readme.txt"), "Orrinvale lobby, version 2 of the readme\n");
    EXPECT_EQ(ReadFile(m_install / "docs/guide.txt"), guide);
    EXPECT_EQ(ReadFile(m_install / "data/maps/forest.map"), std::string(200000, 'f'));
    // The package folder is replaced, not merged: a file absent from the release disappears.
    EXPECT_FALSE(fsys::exists(m_install / "data/stale.txt"));
    EXPECT_TRUE((fsys::status(m_install / "data/run.sh").permissions() & fsys::perms::owner_exec) != fsys::perms::none);
    EXPECT_EQ(ReadFile(m_install / "a.b/inner.txt"), "dotted package\n");
    // The restarted lobby put the new updater in place of the old one.
    EXPECT_EQ(ReadFile(m_install / "Quillarn"), newUpdater);
    EXPECT_FALSE(fsys::exists(m_install / "Quillarn.EX_"));

    const std::string versions = ReadFile(m_install / "verinfo.ini");
    EXPECT_NE(versions.find("data=" + Digest(ReadFile(site / "data.zip"))), std::string::npos) << versions;
    EXPECT_NE(versions.find("a.b=" + Digest(ReadFile(site / "a.b.zip"))), std::string::npos) << versions;
    // The downloaded archive doesn't stay behind once its package is installed.
    EXPECT_FALSE(fsys::exists(m_install / "Update/data.zip"));

    const auto requests = server.Requests();
    EXPECT_EQ(requests.front(), "/update.xml");
    for (const char* item : {"/readme.txt", "/data.zip", "/a.b.zip", "/Quillarn", "/docs/guide.txt"})
        EXPECT_EQ(std::count(requests.begin(), requests.end(), item), 1) << item;

    // A second run finds everything current but the dotted package, whose record is
    // looked up under "a" and written under "a.b".
    StopProgramsOf(m_install);
    const int again = StartLobby({"-second"});
    // Three events came from the first run, so index 3 is left for the new lobby's own start and 4
    // and 5 for what follows. The assertion also guards the indexing below.
    ASSERT_TRUE(WaitUntil([&] { return LobbyEvents().size() >= 6; })) << LobbyLog();
    EXPECT_EQ(LobbyEvents()[4], "notify 1");
    EXPECT_EQ(LobbyEvents()[5], "start -noupdate");
    EXPECT_EQ(proc::WaitExitCode(again), 0);
}

TEST_F(WholeRunTest, NothingToUpdateTellsTheLobbyAndFetchesNothingElse) {
    WriteFile(m_install / "readme.txt", "current\n");
    testsupport::TestSite server;
    // Served although it should not be fetched, so a needless download would succeed and show up
    // in the request list.
    server.Serve("/readme.txt", "current\n");
    server.Serve("/update.xml", "<manifest><velmora><item name=\"readme.txt\" size=\"8\" key=\"" + Digest("current\n") +
                                    "\"/></velmora></manifest>");
    WriteSettings(server.BaseUrl());
    const int lobby = StartLobby();
    ASSERT_TRUE(WaitUntil([&] { return LobbyLogged("notify 0"); }));
    ASSERT_TRUE(WaitUntil([&] { return QuillarnEnded(); }));
    // Comparing the whole list makes a second request of any kind fail the test.
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"/update.xml"});
    ::kill(lobby, SIGTERM);
    // This lobby was not told to end, so it is killed and waited for before its log is read for
    // the last time.
    proc::WaitExitCode(lobby);
    EXPECT_EQ(LobbyEvents(), (std::vector<std::string>{"start", "notify 0"}));
}

TEST_F(WholeRunTest, SiteDownTellsTheLobbyZero) {
    int port;
    {
        // Destroyed at the end of the block, leaving a port number that was really assigned but
        // has no test server behind it.
        testsupport::TestSite closed;
        port = closed.Port();
    }
    WriteSettings("127.0.0.1:" + std::to_string(port));
    const int lobby = StartLobby();
    ASSERT_TRUE(WaitUntil([&] { return LobbyLogged("notify 0"); }));
    ASSERT_TRUE(WaitUntil([&] { return QuillarnEnded(); }));
    ::kill(lobby, SIGTERM);
    proc::WaitExitCode(lobby);
    EXPECT_FALSE(fsys::exists(m_install / "Update/readme.txt"));
}

TEST_F(WholeRunTest, FailingItemShowsAMessageBoxAnsweredThroughTheWindowTool) {
    testsupport::TestSite server;
    server.Serve("/broken.dat", "<html>error</html>" + std::string(100, ' '));
    server.Serve("/later.dat", std::string(5000, 'l'));
    server.Serve("/update.xml", "<manifest><velmora><item name=\"broken.dat\" size=\"5000\" key=\"" +
                                    Digest(std::string(5000, 'b')) +
                                    "\"/><item name=\"later.dat\" size=\"5000\" key=\"" +
                                    Digest(std::string(5000, 'l')) + "\"/></velmora></manifest>");
    // One item after another: nothing after the failed item is asked for.
    WriteSettings(server.BaseUrl(), "Transfers=1\n");
    StartLobby();
    ASSERT_TRUE(WaitUntil([&] { return ipc::FindTopWindow("MessageBox").has_value(); }));
    EXPECT_EQ(ipc::FindTopWindow("MessageBox")->titleUtf8, "提示");
    EXPECT_EQ(Winctl({"send", "MessageBox", "0x111", "1", "0"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return QuillarnEnded(); }));

    EXPECT_EQ(LobbyEvents(), (std::vector<std::string>{"start", "notify 1"}));
    const auto requests = server.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/later.dat"), 0);
    EXPECT_FALSE(fsys::exists(m_install / "broken.dat"));
}

TEST_F(WholeRunTest, CancelThroughTheWindowToolDuringASlowDownload) {
    const std::string body(600000, 's');
    testsupport::TestSite server;
    // The handler refers to `body`, which is therefore declared before the server and outlives it.
    server.Route("/slow.dat", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            body.size(), "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
                // 600000 bytes in pieces of 8192 take 74 writes, the last of 1984 bytes. At 30 ms
                // each the download lasts over two seconds, time enough for the cancel to arrive
                // midway.
                sink.write(body.data() + offset, std::min<size_t>(8192, body.size() - offset));
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                return true;
            });
    });
    server.Serve("/update.xml", "<manifest><velmora><item name=\"slow.dat\" size=\"600000\" key=\"" + Digest(body) +
                                    "\"/></velmora></manifest>");
    WriteSettings(server.BaseUrl());
    StartLobby();
    ASSERT_TRUE(WaitUntil([&] { return fsys::exists(m_install / "Update/slow.dat"); }));
    EXPECT_EQ(Winctl({"send", "Dialog", "273", "2", "0"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return QuillarnEnded(); }));

    const auto partial = fsys::file_size(m_install / "Update/slow.dat");
    EXPECT_GT(partial, 0u);
    // The partial file stays in the download folder, and its size shows that the cancel came
    // before the end.
    EXPECT_LT(partial, body.size());
    EXPECT_FALSE(fsys::exists(m_install / "slow.dat"));
    EXPECT_EQ(LobbyEvents(), (std::vector<std::string>{"start", "notify 1"}));
}

TEST_F(WholeRunTest, WithoutALobbyWindowTheUpdaterEndsAtOnce) {
    testsupport::TestSite server;
    // A manifest is available, so the empty request list below shows that the updater never asked,
    // not that the site failed.
    server.Serve("/update.xml", "<manifest/>");
    WriteSettings(server.BaseUrl());
    const int pid = proc::SpawnWaitable((m_install / "Quillarn").string(), {}, m_install.string());
    EXPECT_EQ(proc::WaitExitCode(pid), 0);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(fsys::exists(m_install / "Update"));
}

}  // namespace
