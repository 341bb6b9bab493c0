// A signed manifest with <removed> elements, as quillarn-publish writes it, read by the real
// Quillarn: it checks the signature, fetches and installs what changed, and removes the file and
// the package folder (with its record) that left the release, each being the very one listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/fs/Profile.h"
#include "platform/ipc/WindowRegistration.h"
#include "platform/proc/Process.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSite.h"
#include "tests/tools/ManifestReading.h"

namespace {

namespace stdfs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::ReadFile;
using testsupport::WriteFile;
using toolstest::ManifestReading;

const std::string kBin = QUILLARN_BIN_DIR;

const std::string kOldReadme = "the readme of release one, long enough\n";
const std::string kNewReadme = "the readme of release two, long enough\n";
const std::string kOldFile = "a file that release two leaves out\n";
const std::string kOldMap = "the forest of release one\n";

TEST(RemovalCompatibility, TheUpdaterInstallsTheItemsAndCarriesOutTheRemovals) {
    testsupport::TempFolder temp;
    const stdfs::path release = temp / "release";
    const stdfs::path site = temp / "site";
    const stdfs::path install = temp / "install";
    const stdfs::path key = temp / "key.pem";

    const ChildProcess::Result made = ChildProcess::Run(kBin + "/quillarn-publish", {"--new-key", key.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string publicKey = made.out.substr(0, made.out.find('\n'));
    auto publish = [&](std::vector<std::string> options) {
        options.insert(options.end(), {"--sign", key.string(), "--expires", "+30d", release.string(), site.string()});
        const ChildProcess::Result result = ChildProcess::Run(kBin + "/quillarn-publish", options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    };
    WriteFile(release / "readme.txt", kOldReadme);
    WriteFile(release / "old.txt", kOldFile);
    WriteFile(release / "maps" / "forest.map", kOldMap);
    publish({"--new-site"});
    const std::string oldMapsKey = ManifestReading::Lines(site / "update.xml")[0].key;
    WriteFile(release / "readme.txt", kNewReadme);
    stdfs::remove(release / "old.txt");
    stdfs::remove_all(release / "maps");
    publish({});
    ASSERT_EQ(ManifestReading::Names(site / "update.xml", "/manifest/velmora/removed"),
              (std::vector<std::string>{"maps.zip", "old.txt"}));

    // A player's installation of release one, the updater checking signatures.
    testsupport::TestSite server;
    server.ServeFiles(site.string());
    stdfs::create_directories(install);
    stdfs::copy_file(kBin + "/Quillarn", install / "Quillarn");
    WriteFile(install / "Orrinvale", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/restarted.log\"\n");
    stdfs::permissions(install / "Orrinvale", stdfs::perms::owner_all);
    WriteFile(install / "Quillarn.INI",
              "[Download]\nsite1=" + server.BaseUrl() + "\n[Security]\nPublicKey=" + publicKey + "\n");
    WriteFile(install / "readme.txt", kOldReadme);
    WriteFile(install / "old.txt", kOldFile);
    WriteFile(install / "maps" / "forest.map", kOldMap);
    WriteFile(install / "verinfo.ini", "[Version]\nmaps=" + oldMapsKey + "\n");

    stdfs::create_directories(temp / "windows");
    stdfs::permissions(temp / "windows", stdfs::perms::owner_all);
    testsupport::ScopedEnvironment windows("QUILLARN_WINDOW_DIR", (temp / "windows").string());
    testsupport::ScopedEnvironment headless("QUILLARN_HEADLESS", std::string("1"));
    // The lobby's window, so that the updater goes on; it answers every notice with 0.
    const auto lobby = std::make_unique<ipc::WindowRegistration>("QVXOrrinvaleClass", "lobby",
                                                                 [](const ipc::Message&) { return int64_t(0); });
    const int pid = proc::SpawnWaitable((install / "Quillarn").string(), {}, install.string());
    ASSERT_EQ(proc::WaitExitCode(pid), 0);

    EXPECT_EQ(ReadFile(install / "readme.txt"), kNewReadme);
    EXPECT_FALSE(stdfs::exists(install / "old.txt"));
    EXPECT_FALSE(stdfs::exists(install / "maps"));
    EXPECT_EQ(fs::ReadIniString("Version", "maps", "", (install / "verinfo.ini").string()), "");
    const std::vector<std::string> requests = server.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/update.xml.sig"), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/readme.txt"), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/old.txt"), 0);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/maps.zip"), 0);
}

}  // namespace
