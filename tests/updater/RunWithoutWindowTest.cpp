// A whole update run with no window at all: the check, the fetches and the installation driven
// by the run object, and what it reported to a stand-in observer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "platform/text/Text.h"
#include "tests/support/TestSite.h"
#include "tests/updater/RunFixture.h"
#include "tests/zip/ZipFixture.h"

using testsupport::DigestOf;

namespace {

std::string Bytes(std::size_t size, char seed) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = char(seed + i * 7 + (i >> 9));
    return body;
}

class RunWithoutWindowTest : public ::testing::Test, protected testsupport::RunFixture {
protected:
    RunWithoutWindowTest() {
        m_folder.WriteIni("[Download]\nsite1=" + m_site.BaseUrl() + "\n");
        // A stand-in lobby program: proves the restart and its command line.
        m_folder.Write("Orrinvale", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/restarted.log\"\n");
        std::filesystem::permissions(m_folder.Path() + "Orrinvale", std::filesystem::perms::owner_all);
        m_context.sessionOptions.receiveTimeoutMs = 5000;
    }
    // The session's kept connection is closed before the site stops, which would wait for it.
    ~RunWithoutWindowTest() override {
        m_run.reset();
        m_session.reset();
    }

    // Serves the items and a manifest that names them with their sizes and digests.
    void Publish(const std::vector<std::pair<std::string, std::string>>& items) {
        std::string xml = "<manifest><velmora>";
        for (const auto& [name, body] : items) {
            m_site.Serve("/" + name, body);
            xml += "<item name=\"" + name + "\" size=\"" + std::to_string(body.size()) + "\" key=\"" +
                   DigestOf(body) + "\"/>";
        }
        m_site.Serve("/update.xml", xml + "</velmora></manifest>", "text/xml");
    }

    int Check() { return TheRun().Check(m_site.BaseUrl() + "update.xml"); }

    // One item after another, as every run fetched before items went in flight together.
    void OneAtATime() { m_folder.WriteIni("[Download]\nsite1=" + m_site.BaseUrl() + "\nTransfers=1\n"); }

    std::string RestartLog() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end && m_folder.Read("restarted.log").empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_folder.Read("restarted.log");
    }

    testsupport::TestSite m_site;
};

TEST_F(RunWithoutWindowTest, ChecksFetchesInstallsAndRestartsTheLobby) {
    const std::string first = Bytes(20000, 'a'), second = Bytes(70000, 'b');
    m_folder.Write("current.dat", "already here");
    Publish({{"first.dat", first}, {"current.dat", "already here"}, {"sub/second.dat", second}});

    ASSERT_EQ(Check(), 2);
    EXPECT_EQ(TheRun().QueuedSize(), 20000u + 70000u);
    TheRun().Run();

    EXPECT_EQ(m_observer.Events(), (std::vector<std::string>{"started first.dat", "verified first.dat",
                                                              "started sub/second.dat", "verified sub/second.dat",
                                                              "finished"}));
    const RunProgress last = m_observer.LastProgress();
    EXPECT_EQ(last.fileSize, 70000u);
    EXPECT_EQ(last.fileReceived, 70000u);
    EXPECT_EQ(last.runReceived, 20000u + 70000u);
    EXPECT_EQ(m_queue[0]->bDone, 1);
    EXPECT_EQ(m_folder.Read("first.dat"), first);
    EXPECT_EQ(m_folder.Read("sub/second.dat"), second);
    EXPECT_EQ(RestartLog(), "-noupdate\n");
}

// The log tells the whole installation: each item, the package's record, the updater's next
// copy left for the lobby, the digests kept and the lobby's restart.
TEST_F(RunWithoutWindowTest, TheLogTellsEachStepOfTheInstallation) {
    const std::string archive = m_folder.Path() + "built.zip";
    ziptest::WriteArchive(archive, {ziptest::FileEntry("a.map", "a")});
    const std::string package = m_folder.Read("built.zip");
    std::filesystem::remove(archive);
    KeepLog();
    Publish({{"first.dat", Bytes(3000, 'f')}, {"maps.zip", package}, {"Quillarn", Bytes(2000, 'q')}});

    ASSERT_EQ(Check(), 3);
    TheRun().Run();
    ASSERT_EQ(RestartLog(), "-noupdate\n");

    const std::string log = LogText();
    std::size_t at = 0;
    for (const std::string& line :
         {std::string("signatures are not checked: no PublicKey"), std::string("installed first.dat"),
          "installed package maps.zip into maps; verinfo.ini records maps=" + DigestOf(package),
          std::string("installed Quillarn as Quillarn.EX_: the lobby puts it in place of the running updater"),
          std::string("digests of 2 installed files kept in verinfo.digests"),
          "installation done; the lobby was started again: " + m_folder.Path() + "Orrinvale -noupdate"}) {
        const std::size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " (in order)\n" << log;
        if (found != std::string::npos) at = found;
    }
}

TEST_F(RunWithoutWindowTest, AFailedItemIsReportedWithItsTextAndEndsTheRun) {
    OneAtATime();
    const std::string good = Bytes(9000, 'g');
    Publish({{"bad.dat", good}, {"later.dat", Bytes(9000, 'l')}});
    m_site.Serve("/bad.dat", good + "tampered");

    ASSERT_EQ(Check(), 2);
    TheRun().Run();

    EXPECT_EQ(m_observer.Events(), (std::vector<std::string>{"started bad.dat",
                                                              text::FromUtf8("failed bad.dat: 下载 bad.dat 文件失败")}));
    const auto requests = m_site.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/later.dat"), 0);
    EXPECT_EQ(m_queue[0]->bDone, 0);
    EXPECT_FALSE(m_folder.Exists("bad.dat"));
    EXPECT_FALSE(m_folder.Exists("restarted.log"));
}

// A package that arrived whole but cannot be unpacked is named after the installation; the
// other items are installed and the lobby is started again.
TEST_F(RunWithoutWindowTest, APackageThatCannotBeUnpackedIsNamedAndTheRunGoesOn) {
    const std::string archive = m_folder.Path() + "built.zip";
    ziptest::WriteArchive(archive, {ziptest::FileEntry("a.map", "a"), ziptest::FileEntry("../escape.map", "x")});
    const std::string package = m_folder.Read("built.zip");
    std::filesystem::remove(archive);
    const std::string other = Bytes(3000, 'o');
    Publish({{"maps.zip", package}, {"other.dat", other}});

    ASSERT_EQ(Check(), 2);
    TheRun().Run();

    EXPECT_EQ(m_observer.Events(),
              (std::vector<std::string>{"started maps.zip", "verified maps.zip", "started other.dat",
                                        "verified other.dat", "not installed: maps.zip", "finished"}));
    EXPECT_FALSE(m_folder.Exists("maps/a.map"));
    EXPECT_EQ(m_folder.Read("other.dat"), other);
    EXPECT_EQ(RestartLog(), "-noupdate\n");
}

// The abort signal is raised while the first block is reported: the fetch stops after that
// block, keeps what arrived, and nothing is installed.
TEST_F(RunWithoutWindowTest, TheAbortSignalStopsTheRunAfterTheBlockInProgress) {
    OneAtATime();
    const std::string body = Bytes(400000, 'c');
    Publish({{"slow.dat", body}, {"next.dat", Bytes(5000, 'n')}});
    m_observer.onBytes = [this](const RunProgress&) { m_abort.Raise(); };

    ASSERT_EQ(Check(), 2);
    TheRun().Run();

    EXPECT_EQ(m_observer.Events(), (std::vector<std::string>{"started slow.dat", "cancelled"}));
    const std::string partial = m_folder.Read("Update/slow.dat");
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), body.size());
    EXPECT_EQ(partial, body.substr(0, partial.size()));
    EXPECT_FALSE(m_folder.Exists("slow.dat"));
    EXPECT_FALSE(m_folder.Exists("restarted.log"));
}

// While an item's transfer is under way the queue is free: a thread that asks for it (as the
// window's would) is never kept waiting on the network.
TEST_F(RunWithoutWindowTest, NoLockIsHeldWhileAnItemIsTransferred) {
    const std::string body = Bytes(30000, 'q');
    Publish({{"held.dat", body}});
    std::future_status askedDuringTransfer = std::future_status::deferred;
    m_site.Route("/held.dat", [&](const httplib::Request&, httplib::Response& response) {
        auto asked = std::async(std::launch::async, [this] { return m_queue.size(); });
        askedDuringTransfer = asked.wait_for(std::chrono::seconds(30));
        response.set_content(body, "application/octet-stream");
    });

    ASSERT_EQ(Check(), 1);
    TheRun().Run();

    EXPECT_EQ(askedDuringTransfer, std::future_status::ready);
    EXPECT_EQ(m_observer.Events(), (std::vector<std::string>{"started held.dat", "verified held.dat", "finished"}));
}

}  // namespace
