// Installations cut short at every step, as a kill would cut them: the real Quillarn stops at
// step n of its installation (its crash-test hook), and each item must then be either as it
// was or as the release has it, with no version record ahead of its folder, and each item that
// left the release either as it was or gone; the next run must complete the update.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/fs/Profile.h"
#include "platform/ipc/WindowRegistration.h"
#include "platform/proc/Process.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSite.h"
#include "updater/digest/Md5.h"

namespace fsys = std::filesystem;

namespace {

const std::string kBin = QUILLARN_BIN_DIR;
constexpr int kStoppedExitCode = 86;  // the installation's crash-test hook ends with it
constexpr const char* kStopVariable = "QUILLARN_STOP_AT_INSTALL_STEP";

using Tree = testsupport::FileTree;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Names and sizes only: a failure message, not a dump of the contents.
std::string Describe(const Tree& tree) {
    std::string text;
    for (const auto& [name, contents] : tree)
        text += " " + name + (name.back() == '/' ? "" : "(" + std::to_string(contents.size()) + ")");
    return text.empty() ? " (nothing)" : text;
}

std::string Digest(const std::string& bytes) { return Md5::HexOf(bytes.data(), bytes.size()); }

const std::string kOldReadme = "Orrinvale lobby readme, old release\n";
const std::string kNewReadme = "Orrinvale lobby readme, the new release\n";
const std::string kNewUpdater = "#!/bin/sh\n# the next release of the updater\n";
const Tree kOldData = {
    {"rules.txt", "old rules\n"}, {"stale/", ""}, {"stale/only-old.txt", "gone in the new release\n"}};
const Tree kNewData = {{"rules.txt", "new rules\n"}, {"sounds/", ""}, {"sounds/click.wav", std::string(40000, 'w')}};
const Tree kOldMaps = {{"forest.map", std::string(30000, 'o')}};
// Only in the old release: listed as removed by the new one.
const std::string kOldOnly = "a file only the old release has\n";
const Tree kOldExtras = {{"bonus.map", std::string(20000, 'b')}, {"more/", ""}, {"more/extra.map", "extra\n"}};

Tree NewMaps(int files) {
    Tree tree;
    for (int i = 0; i < files; ++i) {
        const std::string region = "region" + std::to_string(i % 7) + "/";
        tree[region] = "";
        tree[region + "m" + std::to_string(i) + ".map"] = std::string(3000 + i, char('a' + i % 26));
    }
    return tree;
}

class CrashSafeInstallTest : public ::testing::Test {
protected:
    CrashSafeInstallTest() {
        fsys::create_directories(m_root / "windows");
        fsys::permissions(m_root / "windows", fsys::perms::owner_all);
        setenv("QUILLARN_WINDOW_DIR", (m_root / "windows").c_str(), 1);
        setenv("QUILLARN_HEADLESS", "1", 1);
        // The lobby's window, so that the updater goes on; it answers every notice with 0.
        m_lobby = std::make_unique<ipc::WindowRegistration>("QVXOrrinvaleClass", "lobby",
                                                            [](const ipc::Message&) { return int64_t(0); });
    }
    ~CrashSafeInstallTest() override {
        unsetenv(kStopVariable);
        m_lobby.reset();
    }

    // The release as the site serves it, made by the release tool: the old release first, so
    // that the new one lists old.txt and extras.zip as removed.
    void Publish(const Tree& newMaps) {
        const fsys::path release = m_root / "release";
        const fsys::path site = m_root / "site";
        WriteFile(release / "readme.txt", kOldReadme);
        WriteFile(release / "old.txt", kOldOnly);
        testsupport::MakeTree(release / "extras", kOldExtras);
        PublishRelease(release, site, true);
        m_extrasKey = Digest(ReadFile(site / "extras.zip"));
        fsys::remove(release / "old.txt");
        fsys::remove_all(release / "extras");
        WriteFile(release / "readme.txt", kNewReadme);
        WriteFile(release / "Quillarn", kNewUpdater);
        testsupport::MakeTree(release / "data", kNewData);
        testsupport::MakeTree(release / "maps", newMaps);
        PublishRelease(release, site, false);
        m_site.ServeFiles(site.string());
        m_newKeys = {{"data", Digest(ReadFile(site / "data.zip"))}, {"maps", Digest(ReadFile(site / "maps.zip"))}};
    }

    void PublishRelease(const fsys::path& release, const fsys::path& site, bool first) {
        std::vector<std::string> args = {release.string(), site.string()};
        if (first) args.insert(args.begin(), "--new-site");
        const int pid = proc::SpawnWaitable(kBin + "/quillarn-publish", args, m_root.string());
        ASSERT_EQ(proc::WaitExitCode(pid), 0);
    }

    // An installation of the old release, with the updater and a stand-in lobby program.
    fsys::path InstallOldRelease(const std::string& name) {
        const fsys::path install = m_root / name;
        fsys::create_directories(install);
        fsys::copy_file(kBin + "/Quillarn", install / "Quillarn");
        WriteFile(install / "Orrinvale", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/restarted.log\"\n");
        fsys::permissions(install / "Orrinvale", fsys::perms::owner_all);
        WriteFile(install / "Quillarn.INI", "[Download]\nsite1=" + m_site.BaseUrl() + "\n");
        WriteFile(install / "readme.txt", kOldReadme);
        testsupport::MakeTree(install / "data", kOldData);
        testsupport::MakeTree(install / "maps", kOldMaps);
        WriteFile(install / "old.txt", kOldOnly);
        testsupport::MakeTree(install / "extras", kOldExtras);
        WriteFile(install / "verinfo.ini", "[Version]\ndata=" + std::string(32, '1') + "\nmaps=" + std::string(32, '2') +
                                               "\nextras=" + m_extrasKey + "\n");
        return install;
    }

    // One run of the updater in the installation; its exit code.
    static int RunUpdater(const fsys::path& install, int stopAtStep) {
        if (stopAtStep > 0) setenv(kStopVariable, std::to_string(stopAtStep).c_str(), 1);
        const int pid = proc::SpawnWaitable((install / "Quillarn").string(), {}, install.string());
        unsetenv(kStopVariable);
        return proc::WaitExitCode(pid);
    }

    static std::string Recorded(const fsys::path& install, const std::string& key) {
        return fs::ReadIniString("Version", key, "", (install / "verinfo.ini").string());
    }

    // Every item as it was or as the release has it, and no record ahead of its folder.
    void ExpectEachItemOldOrNew(const fsys::path& install, const Tree& newMaps, const std::string& when) {
        SCOPED_TRACE(when);
        const std::string readme = ReadFile(install / "readme.txt");
        EXPECT_TRUE(readme == kOldReadme || readme == kNewReadme) << readme;
        EXPECT_TRUE(!fsys::exists(install / "Quillarn.EX_") || ReadFile(install / "Quillarn.EX_") == kNewUpdater);
        const std::map<std::string, std::pair<Tree, Tree>> packages = {{"data", {kOldData, kNewData}},
                                                                       {"maps", {kOldMaps, newMaps}}};
        for (const auto& [name, trees] : packages) {
            const Tree now = testsupport::ReadTree(install / name);
            const bool isNew = now == trees.second;
            EXPECT_TRUE(now == trees.first || isNew) << name << " is neither old nor new:" << Describe(now);
            if (Recorded(install, name) == m_newKeys[name]) {
                EXPECT_TRUE(isNew) << name << " is recorded as new but is not";
            }
        }
        // What left the release is as it was or gone; a folder without its record is gone.
        EXPECT_TRUE(!fsys::exists(install / "old.txt") || ReadFile(install / "old.txt") == kOldOnly);
        const bool extrasThere = fsys::exists(install / "extras");
        EXPECT_TRUE(!extrasThere || testsupport::ReadTree(install / "extras") == kOldExtras)
            << "extras is neither old nor gone:" << Describe(testsupport::ReadTree(install / "extras"));
        EXPECT_TRUE(!extrasThere || !Recorded(install, "extras").empty()) << "extras is there without its record";
    }

    void ExpectEverythingNew(const fsys::path& install, const Tree& newMaps) {
        EXPECT_EQ(ReadFile(install / "readme.txt"), kNewReadme);
        EXPECT_EQ(ReadFile(install / "Quillarn.EX_"), kNewUpdater);
        for (const auto& [name, tree] : std::map<std::string, Tree>{{"data", kNewData}, {"maps", newMaps}}) {
            const Tree now = testsupport::ReadTree(install / name);
            EXPECT_TRUE(now == tree) << name << " is not new:" << Describe(now);
        }
        for (const auto& [name, key] : m_newKeys) EXPECT_EQ(Recorded(install, name), key) << name;
        EXPECT_FALSE(fsys::exists(install / "old.txt"));
        EXPECT_FALSE(fsys::exists(install / "extras"));
        EXPECT_EQ(Recorded(install, "extras"), "");
        for (const auto& entry : fsys::recursive_directory_iterator(install))
            EXPECT_EQ(entry.path().filename().string().find(".quillarn-"), std::string::npos) << entry.path();
    }

    testsupport::TempFolder m_temp;
    const fsys::path m_root = m_temp.Path();
    testsupport::TestSite m_site;
    std::unique_ptr<ipc::WindowRegistration> m_lobby;
    std::map<std::string, std::string> m_newKeys;
    std::string m_extrasKey;  // the removed package's digest, as the old release recorded it
};

TEST_F(CrashSafeInstallTest, StoppedAtEveryStepEachItemIsOldOrNewAndTheNextRunCompletes) {
    const Tree newMaps = NewMaps(20);
    Publish(newMaps);
    int step = 1;
    for (;; ++step) {
        const fsys::path install = InstallOldRelease("at" + std::to_string(step));
        const int code = RunUpdater(install, step);
        if (code != kStoppedExitCode) {
            // The installation has fewer steps: this run went through to its end.
            EXPECT_EQ(code, 0);
            ExpectEverythingNew(install, newMaps);
            break;
        }
        ExpectEachItemOldOrNew(install, newMaps, "stopped at step " + std::to_string(step));
        EXPECT_EQ(RunUpdater(install, 0), 0);
        SCOPED_TRACE("the run after the stop at step " + std::to_string(step));
        ExpectEverythingNew(install, newMaps);
        if (step > 100) FAIL() << "the installation never ended";
    }
    EXPECT_GT(step, 1) << "the stop hook never stopped the installation";
}

// A kill while a large package is being unpacked, the longest step of all.
TEST_F(CrashSafeInstallTest, KilledWhileUnpackingKeepsTheOldFolderAndTheNextRunCompletes) {
    const Tree newMaps = NewMaps(1500);
    Publish(newMaps);
    const fsys::path install = InstallOldRelease("killed");
    const int pid = proc::SpawnWaitable((install / "Quillarn").string(), {}, install.string());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fsys::exists(install / ".maps.quillarn-new/region3") && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(proc::WaitExitCode(pid), 128 + SIGKILL) << "the installation ended before the kill";

    ExpectEachItemOldOrNew(install, newMaps, "killed while unpacking");
    EXPECT_TRUE(testsupport::ReadTree(install / "maps") == kOldMaps)
        << Describe(testsupport::ReadTree(install / "maps"));
    EXPECT_EQ(RunUpdater(install, 0), 0);
    ExpectEverythingNew(install, newMaps);
}

}  // namespace
