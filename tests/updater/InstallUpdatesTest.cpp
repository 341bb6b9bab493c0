// The installation on its own: received files in the download folder, a queue, and what
// is in place afterwards (files, package folders, version records, the lobby's restart).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "platform/fs/Profile.h"
#include "tests/support/TestSite.h"
#include "tests/updater/RunFixture.h"
#include "tests/zip/ZipFixture.h"

namespace fsys = std::filesystem;
using testsupport::DigestOf;

namespace {

using Tree = std::map<std::string, std::string>;  // relative path -> contents ("/" ends a folder)

// A test puts bytes into the download folder and queues them under their digest, calls
// TheRun().Install(), and then looks only at what is on disk: trees, version records, leftovers
// and the restart log. The base is protected because the tests are derived classes and still reach
// its helpers.
class InstallUpdatesTest : public ::testing::Test, protected testsupport::RunFixture {
protected:
    InstallUpdatesTest() {
        TheRun();  // makes the download folder
        // The lobby is a shell script that appends its arguments to restarted.log beside itself,
        // whatever the current folder is. RestartLog() reads that file.
        m_folder.Write("Orrinvale", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/restarted.log\"\n");
        // The script has to be executable, or it could not be started.
        fsys::permissions(m_folder.Path() + "Orrinvale", fsys::perms::owner_all);
    }

    // A received item: its bytes in the download folder and its entry in the queue.
    void Receive(const std::string& name, const std::string& bytes) {
        // The file goes to the path with forward slashes, while the queue gets the name exactly as
        // a manifest would write it.
        m_folder.Write("Update/" + Local(name), bytes);
        ASSERT_TRUE(Queue(name, DigestOf(bytes)));
    }
    // The digest is taken from the finished archive read back from disk, and those bytes are
    // returned so that a test can compare the recorded version with them. A method that returns a
    // value cannot use ASSERT_TRUE, hence EXPECT_TRUE.
    std::string ReceivePackage(const std::string& name, const std::vector<ziptest::ArchiveEntry>& entries) {
        const std::string path = m_folder.Path() + "Update/" + Local(name);
        // A name such as "sub/maps.zip" needs Update/sub before the archive can be written.
        fsys::create_directories(fsys::path(path).parent_path());
        ziptest::WriteArchive(path, entries);
        const std::string bytes = m_folder.Read("Update/" + Local(name));
        EXPECT_TRUE(Queue(name, DigestOf(bytes)));
        return bytes;
    }

    // For example, "docs\guides/new.txt" becomes "docs/guides/new.txt".
    static std::string Local(std::string name) {
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    }

    // Gives an empty string when the key has no record. The key is the package name without
    // ".zip", such as "maps" or "sub/maps".
    std::string Recorded(const std::string& key) const {
        return fs::ReadIniString("Version", key, "", m_folder.Path() + "verinfo.ini");
    }

    // Everything below a folder of the installation, as one comparable value.
    Tree TreeOf(const std::string& relative) const {
        // A folder is entered as "forest/" with empty contents, so an empty or surplus folder
        // shows up in a comparison as well. The map sorts its keys, so the order of the directory
        // walk does not matter. A missing root makes the iterator throw; it never passes for an
        // empty tree.
        Tree tree;
        const fsys::path root = m_folder.Path() + relative;
        for (const auto& entry : fsys::recursive_directory_iterator(root)) {
            const std::string name = fsys::relative(entry.path(), root).generic_string();
            tree[entry.is_directory() ? name + "/" : name] =
                entry.is_directory() ? "" : m_folder.Read(relative + "/" + name);
        }
        return tree;
    }

    // Names an interrupted or failed installation could leave beside the package folders.
    std::vector<std::string> StagingLeftovers() const {
        // Matches names such as ".maps.quillarn-new" and ".maps.quillarn-old" at any depth, the
        // download folder included.
        std::vector<std::string> found;
        for (const auto& entry : fsys::recursive_directory_iterator(m_folder.Path()))
            if (entry.path().filename().string().find(".quillarn-") != std::string::npos)
                found.push_back(entry.path().string());
        return found;
    }

    // The restarted program runs on its own, so its log may appear after Install() has returned.
    // It is polled every 10 ms for up to 10 seconds; after that an empty log is returned and the
    // comparison in the test fails.
    std::string RestartLog() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end && m_folder.Read("restarted.log").empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_folder.Read("restarted.log");
    }
};

// There is no stale.txt here, although the old release has one: unpacking over the old folder
// instead of replacing it would leave that file behind and be noticed.
const std::vector<ziptest::ArchiveEntry> kNewMaps = {ziptest::FolderEntry("forest/"),
                                                     ziptest::FileEntry("forest/a.map", std::string(70000, 'n')),
                                                     ziptest::FileEntry("readme.txt", "new maps\n")};
// The same release as TreeOf() reports it. A change to the entries above has to be made here too.
const Tree kNewMapsTree = {{"forest/", ""}, {"forest/a.map", std::string(70000, 'n')}, {"readme.txt", "new maps\n"}};

void InstallOldMaps(const testsupport::ProgramFolder& folder) {
    folder.Write("maps/forest/a.map", "old map");
    folder.Write("maps/stale.txt", "only in the old release");
    // The comment line at the top shows whether recording a version leaves the rest of the file
    // alone.
    folder.Write("verinfo.ini", "; kept as it is\n[Version]\nmaps=00000000000000000000000000000001\n");
}
const Tree kOldMapsTree = {{"forest/", ""}, {"forest/a.map", "old map"}, {"stale.txt", "only in the old release"}};

TEST_F(InstallUpdatesTest, APackageReplacesItsFolderWholeAndIsRecorded) {
    InstallOldMaps(m_folder);
    const std::string bytes = ReceivePackage("maps.zip", kNewMaps);
    TheRun().Install();

    EXPECT_EQ(TreeOf("maps"), kNewMapsTree);
    EXPECT_EQ(Recorded("maps"), DigestOf(bytes));
    // The text up to "maps=" must be unchanged: only the value behind it may be new.
    EXPECT_EQ(m_folder.Read("verinfo.ini").rfind("; kept as it is\n[Version]\nmaps=", 0), 0u);
    EXPECT_FALSE(m_folder.Exists("Update/maps.zip"));
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
    // The script appends, so a second start seen by then would show as a second line.
    EXPECT_EQ(RestartLog(), "-noupdate\n");
}

// Here write gets the full path of the archive in the download folder and creates the file there
// itself.
struct BrokenPackage {
    const char* label;
    std::function<void(const std::string& path)> write;
};
void PrintTo(const BrokenPackage& c, std::ostream* out) { *out << c.label; }

class UnpackFailureTest : public InstallUpdatesTest, public ::testing::WithParamInterface<BrokenPackage> {};

// Whatever stops the unpack, the installed folder and its record stay as they were, the
// next item is installed all the same and the lobby is started again.
TEST_P(UnpackFailureTest, KeepsFolderAndRecordAndGoesOn) {
    InstallOldMaps(m_folder);
    const std::string versionsBefore = m_folder.Read("verinfo.ini");
    GetParam().write(m_folder.Path() + "Update/maps.zip");
    // Queued under the digest of the broken bytes themselves, so the failure comes from unpacking
    // and not from a digest that does not match.
    ASSERT_TRUE(Queue("maps.zip", DigestOf(m_folder.Read("Update/maps.zip"))));
    // Queued behind the broken package: it arrives only if the installation goes on after the
    // failure.
    Receive("after.dat", "the item after the broken package");
    TheRun().Install();

    EXPECT_EQ(TreeOf("maps"), kOldMapsTree);
    // The whole file is compared, so this also shows that the plain file after.dat, though
    // installed, gets no version record.
    EXPECT_EQ(m_folder.Read("verinfo.ini"), versionsBefore);
    EXPECT_EQ(m_folder.Read("after.dat"), "the item after the broken package");
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
    EXPECT_EQ(RestartLog(), "-noupdate\n");
}

INSTANTIATE_TEST_SUITE_P(
    Packages, UnpackFailureTest,
    ::testing::Values(BrokenPackage{"NotAnArchive",
                                    [](const std::string& path) {
                                        testsupport::WriteFile(path, "PK but not an archive at all");
                                    }},
                      BrokenPackage{"RefusedEntryAfterGoodOnes",
                                    [](const std::string& path) {
                                        // The refused entry stands second, so first.txt is already
                                        // unpacked when the stop comes and has to be cleared away
                                        // again.
                                        ziptest::WriteArchive(
                                            path, {ziptest::FileEntry("first.txt", "unpacked before the stop"),
                                                   ziptest::FileEntry("../escape.txt", "refused"),
                                                   ziptest::FileEntry("never.txt", "not reached")});
                                    }},
                      BrokenPackage{"DamagedDataHalfWay",
                                    [](const std::string& path) {
                                        // The compressed data ends half-way through the entry.
                                        const std::string whole = ziptest::PseudoRandomBytes(50000, 7);
                                        const std::string deflated = ziptest::RawDeflate(whole);
                                        // Raw data with the size and checksum of the whole 50000
                                        // bytes: the entry promises full contents, but its stream
                                        // ends after half of the compressed bytes. The error
                                        // therefore shows only while unpacking, after a.txt has
                                        // gone through.
                                        ziptest::ArchiveEntry damaged = ziptest::FileEntry("b.bin", "");
                                        damaged.raw = true;
                                        damaged.data = deflated.substr(0, deflated.size() / 2);
                                        damaged.rawUncompressedSize = whole.size();
                                        damaged.rawCrc = ziptest::Crc32(whole);
                                        ziptest::WriteArchive(path, {ziptest::FileEntry("a.txt", "fine"), damaged});
                                    }}),
    [](const ::testing::TestParamInfo<BrokenPackage>& info) { return std::string(info.param.label); });

// Neither sub nor sub/maps exists beforehand, and there is no verinfo.ini from an older release
// either.
TEST_F(InstallUpdatesTest, AFirstInstallationMakesTheFolderAndItsParents) {
    const std::string bytes = ReceivePackage("sub/maps.zip", kNewMaps);
    TheRun().Install();
    EXPECT_EQ(TreeOf("sub/maps"), kNewMapsTree);
    EXPECT_EQ(Recorded("sub/maps"), DigestOf(bytes));
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
}

// The record must be found by the next check under the key the check looks it up by,
// whichever separator the manifest uses.
TEST_F(InstallUpdatesTest, APackageWithAFolderPartIsCurrentAtTheNextCheck) {
    testsupport::TestSite site;
    std::string manifest = "<manifest><velmora>";
    for (const std::string name : {"sub\\back.zip", "sub/fore.zip"}) {
        const std::string bytes = ReceivePackage(name, kNewMaps);
        // The size given is not the archive's real one, so the expected result of 0 has to rest on
        // the key matching the recorded version.
        manifest += "<item name=\"" + name + "\" size=\"1\" key=\"" + DigestOf(bytes) + "\"/>";
    }
    TheRun().Install();
    EXPECT_EQ(TreeOf("sub/back"), kNewMapsTree);
    EXPECT_EQ(TreeOf("sub/fore"), kNewMapsTree);

    site.Serve("/update.xml", manifest + "</velmora></manifest>", "text/xml");
    testsupport::RunFixture next;
    // A second run on the same installation. It gets the context before TheRun() is called and
    // knows the first run only by what that left on disk.
    next.m_context = m_context;
    EXPECT_EQ(next.TheRun().Check(site.BaseUrl() + "update.xml"), 0) << m_folder.Read("verinfo.ini");
}

// The new release is put beside the running program as Quillarn.EX_, and Quillarn itself is not
// touched. A copy left by an earlier run must not stand in the way.
TEST_F(InstallUpdatesTest, TheOwnProgramReplacesAnEarlierCopyBesideTheRunningOne) {
    m_folder.Write("Quillarn", "the running program");
    m_folder.Write("Quillarn.EX_", "a copy from an earlier run");
    Receive("Quillarn", "the next release of the program");
    TheRun().Install();
    EXPECT_EQ(m_folder.Read("Quillarn.EX_"), "the next release of the program");
    EXPECT_EQ(m_folder.Read("Quillarn"), "the running program");
    EXPECT_FALSE(m_folder.Exists("Update/Quillarn"));
}

// A release may add a folder: the plain file's folder is made below the installation folder.
TEST_F(InstallUpdatesTest, APlainItemIntoAMissingFolderMakesTheFolder) {
    // Both separators in one name: either must lead to a folder, giving docs/guides below the
    // installation.
    Receive("docs\\guides/new.txt", "a guide in a folder the installation lacks");
    TheRun().Install();
    EXPECT_EQ(m_folder.Read("docs/guides/new.txt"), "a guide in a folder the installation lacks");
    EXPECT_FALSE(m_folder.Exists("Update/docs/guides/new.txt"));
}

// States an installation killed part of the way leaves behind (the version record still
// names the old contents in each), and what the next installation of the same package makes
// of them.
void InstallNewMapsUnrecorded(const testsupport::ProgramFolder& folder) {
    // Folder entries are skipped, since writing forest/a.map makes the folder. The version record
    // is left alone on purpose, as if the run had ended before recording.
    for (const auto& [name, contents] : kNewMapsTree)
        if (name.back() != '/') folder.Write("maps/" + name, contents);
}

struct Interrupted {
    const char* label;
    std::function<void(const testsupport::ProgramFolder&)> leave;
    // The tree that must stand when the retry fails too: the old release if the new one was not
    // yet in place, otherwise the new one.
    Tree afterFailedRetry;
};
void PrintTo(const Interrupted& c, std::ostream* out) { *out << c.label; }

// The rows copy kOldMapsTree and kNewMapsTree, so this table has to stay below both: constants in
// one file are initialised in the order they are defined.
const std::vector<Interrupted> kInterrupted = {
    {"KilledWhileUnpacking",
     [](const auto& folder) {
         InstallOldMaps(folder);
         // Unpacking had only begun. The half-written file must neither reach maps nor survive the
         // retry.
         folder.Write(".maps.quillarn-new/forest/a.map", "half");
     },
     kOldMapsTree},
    {"KilledBetweenTheRenamesOfAFileSystemWithoutSwap",
     [](const auto& folder) {
         InstallOldMaps(folder);
         // Here maps itself is missing and the set-aside folder holds the only whole copy of the
         // old release, so even a failed retry has to bring it back.
         fsys::rename(folder.Path() + "maps", folder.Path() + ".maps.quillarn-old");
         folder.Write(".maps.quillarn-new/readme.txt", "new maps\n");
     },
     kOldMapsTree},
    {"KilledWhileDeletingSwappedOutContents",
     [](const auto& folder) {
         // Called for its version record; the old folder is then removed and the new contents put
         // in its place.
         InstallOldMaps(folder);
         fsys::remove_all(folder.Path() + "maps");
         InstallNewMapsUnrecorded(folder);
         // After a swap the "-new" name holds what is left of the old contents, so a folder of
         // that name is no proof of a newer release.
         folder.Write(".maps.quillarn-new/stale.txt", "partly deleted");
     },
     kNewMapsTree},
    {"KilledWhileDeletingContentsSetAside",
     [](const auto& folder) {
         InstallOldMaps(folder);
         fsys::remove_all(folder.Path() + "maps");
         InstallNewMapsUnrecorded(folder);
         // The same "-old" name as in the second state, but maps is in place this time, so what is
         // left here is only to be deleted and must not be put back.
         folder.Write(".maps.quillarn-old/stale.txt", "partly deleted");
     },
     kNewMapsTree},
};

class InterruptedInstallTest : public InstallUpdatesTest, public ::testing::WithParamInterface<Interrupted> {};

TEST_P(InterruptedInstallTest, AFailedRetryLeavesOneWholeFolderAndTheRecord) {
    GetParam().leave(m_folder);
    const std::string versionsBefore = m_folder.Read("verinfo.ini");
    // A package that cannot be unpacked, so what is checked below comes from clearing up the
    // interrupted state alone.
    Receive("maps.zip", "not an archive, long enough though");
    TheRun().Install();
    EXPECT_EQ(TreeOf("maps"), GetParam().afterFailedRetry);
    // The old record stays even where the new contents are already in place, as the package was
    // never installed to its end.
    EXPECT_EQ(m_folder.Read("verinfo.ini"), versionsBefore);
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
}

// From each of the four states a good package must lead to the same end: new tree, new record, no
// leftovers.
TEST_P(InterruptedInstallTest, ASuccessfulRetryCompletesTheUpdate) {
    GetParam().leave(m_folder);
    const std::string bytes = ReceivePackage("maps.zip", kNewMaps);
    TheRun().Install();
    EXPECT_EQ(TreeOf("maps"), kNewMapsTree);
    EXPECT_EQ(Recorded("maps"), DigestOf(bytes));
    EXPECT_EQ(StagingLeftovers(), std::vector<std::string>{});
}

// Both tests run for each of the four states, which makes eight runs named after the labels.
INSTANTIATE_TEST_SUITE_P(States, InterruptedInstallTest, ::testing::ValuesIn(kInterrupted),
                         [](const ::testing::TestParamInfo<Interrupted>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
