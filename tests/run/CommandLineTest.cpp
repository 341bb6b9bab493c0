// Quillarn's command line: --help and --version print and end before anything else happens (no
// settings read, no site asked, no lobby told, no window, no file beside it); any other argument
// is passed by, and the run is the one the lobby starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

#include "platform/ipc/WindowRegistration.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSite.h"

namespace {

namespace fsys = std::filesystem;
using testsupport::ChildProcess;

class CommandLineTest : public ::testing::Test {
protected:
    CommandLineTest() {
        fsys::create_directories(m_install);
        fsys::create_directories(m_windows);
        fsys::permissions(m_windows, fsys::perms::owner_all);
        fsys::copy_file(std::string(QUILLARN_BIN_DIR) + "/Quillarn", m_install / "Quillarn");
        testsupport::WriteFile(m_install / "Quillarn.INI", "[Download]\nsite1=" + m_site.BaseUrl() + "\n");
        m_site.Serve("/update.xml", "<manifest><velmora/></manifest>", "text/xml");
        m_lobby = std::make_unique<ipc::WindowRegistration>("QVXOrrinvaleClass", "lobby", [this](const ipc::Message& m) {
            std::lock_guard lock(m_mutex);
            if (m.msg == 1126) m_notifies.push_back(int(m.wParam));
            return int64_t(0);
        });
    }

    ChildProcess::Result Run(const std::string& argument) {
        return ChildProcess::Run((m_install / "Quillarn").string(), {argument}, m_install.string());
    }
    std::vector<int> Notifies() {
        std::lock_guard lock(m_mutex);
        return m_notifies;
    }

    testsupport::TempFolder m_temp;
    const fsys::path m_install = m_temp / "install";
    const fsys::path m_windows = m_temp / "windows";
    testsupport::ScopedEnvironment m_windowDir{"QUILLARN_WINDOW_DIR", m_windows.string()};
    testsupport::ScopedEnvironment m_headless{"QUILLARN_HEADLESS", std::string("1")};
    testsupport::TestSite m_site;
    std::mutex m_mutex;
    std::vector<int> m_notifies;
    std::unique_ptr<ipc::WindowRegistration> m_lobby;
};

TEST_F(CommandLineTest, HelpAndVersionPrintAndTouchNothing) {
    const std::set<std::string> installed = testsupport::FolderNames(m_install);
    const std::set<std::string> windows = testsupport::FolderNames(m_windows);
    const struct {
        const char* argument;
        std::string printed;  // the start of what it prints
    } cases[] = {{"--help", "usage: Quillarn [--help | --version]\n"}, {"--version", std::string("Quillarn ") + QUILLARN_VERSION + "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const ChildProcess::Result result = Run(c.argument);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out.substr(0, c.printed.size()), c.printed);
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(testsupport::FolderNames(m_install), installed);
    EXPECT_EQ(testsupport::FolderNames(m_windows), windows);
    EXPECT_TRUE(m_site.Requests().empty());
    EXPECT_TRUE(Notifies().empty());
}

TEST_F(CommandLineTest, AnyOtherArgumentIsPassedByAndTheRunGoesOn) {
    const ChildProcess::Result result = Run("--no-such-option");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(m_site.Requests(), std::vector<std::string>{"/update.xml"});
    EXPECT_EQ(Notifies(), std::vector<int>{0});
    EXPECT_TRUE(fsys::exists(m_install / "Quillarn.log"));
}

}  // namespace
