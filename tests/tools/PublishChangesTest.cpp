// quillarn-publish over a site that already has a release: what it keeps, rewrites and lists as
// removed, and how it tells (the summary, --dry-run, --json). The program is run as CI would run it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ManifestReading.h"

namespace {

namespace stdfs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::FolderNames;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;
using toolstest::ManifestLine;
using toolstest::ManifestReading;

const std::string kPublish = std::string(QUILLARN_BIN_DIR) + "/quillarn-publish";
const std::string kJq = "/usr/bin/jq";

// Gives everything below root, folders included, the same modification time; root itself keeps its
// own. The conversion is needed because file_clock may count from another epoch than Unix time.
void SetTimes(const stdfs::path& root, std::int64_t unixSeconds) {
    using namespace std::chrono;
    const auto time = file_clock::from_sys(sys_seconds(seconds(unixSeconds)));
    for (const auto& entry : stdfs::recursive_directory_iterator(root)) stdfs::last_write_time(entry.path(), time);
}

// Looks among the current items alone, since the default expression does not select removed
// elements. The name must match exactly, letter case included.
std::optional<ManifestLine> LineOf(const stdfs::path& manifest, const std::string& name) {
    for (const ManifestLine& line : ManifestReading::Lines(manifest))
        if (line.name == name) return line;
    return std::nullopt;
}

// The summary's line for an item starts with its state, padded to 8 columns, and its name.
bool Says(const std::string& summary, const std::string& state, const std::string& name) {
    std::string start = state;
    // "kept" gets four blanks here and one more below, "removed" one and one, so the names line
    // up. A state longer than 8 characters would be cut.
    start.resize(8, ' ');
    start += " " + name;
    // rfind from position 0 matches nowhere but at the very start; elsewhere the text must follow
    // a newline. The end of the name is not checked, so "old.txt" would also match a line for
    // "old.txt.bak".
    return summary.rfind(start, 0) == 0 || summary.find("\n" + start) != std::string::npos;
}

// A JSON document read by jq, not by the code under test: the filter's raw output.
std::string Jq(const stdfs::path& scratch, const std::string& json, const std::string& filter) {
    WriteFile(scratch, json);
    // With -r a string comes out without quotes and with its escapes resolved, followed by a
    // newline: the filter .outcome gives "failed\n". A document jq cannot parse ends in a non-zero
    // exit code, and the exception then fails the test.
    const ChildProcess::Result result = ChildProcess::Run(kJq, {"-r", filter, scratch.string()});
    if (result.exitCode != 0) throw std::runtime_error("jq refused the document: " + result.err + json);
    return result.out;
}

// A release of two files and two folders beside a site that does not exist yet. Published, it
// gives four items in name order: app.zip, maps.zip, old.txt and readme.txt. Tests that index into
// the manifest's lines rely on that order.
class ChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(m_release / "readme.txt", "hello, this is the readme of the release\n");
        WriteFile(m_release / "old.txt", "a file that a later release leaves out\n");
        WriteFile(m_release / "app" / "bin" / "tool", "#!/bin/sh\necho tool\n");
        // The mode is set explicitly so that it does not depend on the umask of the test run.
        stdfs::permissions(m_release / "app" / "bin" / "tool", stdfs::perms(0755));
        WriteFile(m_release / "app" / "data" / "info.txt", testsupport::RandomBytes(50000, 3));
        WriteFile(m_release / "maps" / "forest.map", "trees\n");
    }

    // The two folders go last, after the options. A failing exit code is returned, not thrown,
    // because some tests expect one.
    ChildProcess::Result Publish(std::vector<std::string> options = {}) const {
        options.push_back(m_release.string());
        options.push_back(m_site.string());
        return ChildProcess::Run(kPublish, options);
    }

    // The first publication of the release, with a SOURCE_DATE_EPOCH of its own.
    void PublishFirst() {
        testsupport::ScopedEnvironment time("SOURCE_DATE_EPOCH", std::string("1600000000"));
        // The site folder does not exist before this, which is why the first publication needs
        // --new-site; later ones go without it.
        const ChildProcess::Result first = Publish({"--new-site"});
        ASSERT_EQ(first.exitCode, 0) << first.err;
    }

    // Must stay ahead of the two paths, which are built from it in order of declaration.
    TempFolder m_temp;
    stdfs::path m_release = m_temp / "release";
    stdfs::path m_site = m_temp / "site";
};

// ---------------------------------------------------------------------------------------------
// Kept or written anew

// Kept: the site's file and its manifest line stay as they were, so players fetch nothing again.
TEST(PublishChanges, AnItemIsKeptUnlessWhatTheUpdaterInstallsWouldDiffer) {
    using Change = std::function<void(const stdfs::path& release)>;
    // Builds a change for the table below. The returned function copies its arguments, so it can
    // outlive this call; file has to be a string literal or live as long.
    auto chmod = [](const char* file, stdfs::perms perms, stdfs::perm_options how) -> Change {
        return [=](const stdfs::path& release) { stdfs::permissions(release / file, perms, how); };
    };
    struct Case {
        const char* label;
        Change change;
        // Applies to the second publication; nullptr runs it with the variable unset.
        const char* sourceDateEpoch;
        // Expected fate of app.zip and readme.txt: true for kept, false for written anew.
        bool appKept;
        bool readmeKept;
    };
    using stdfs::perm_options;
    using stdfs::perms;
    // The first four cases keep both items: neither times, nor SOURCE_DATE_EPOCH, nor the added
    // group and other bits count. The next five rewrite app.zip alone, through a mode, bytes, a
    // name or a folder inside it. The last rewrites the readme alone. Each case thus also shows
    // that a change to one item leaves the other as it was.
    const std::vector<Case> cases = {
        {"touched", [](const stdfs::path& release) { SetTimes(release, 1234567890); }, "1600000000", true, true},
        {"another SOURCE_DATE_EPOCH", [](const stdfs::path&) {}, "1700000000", true, true},
        {"no SOURCE_DATE_EPOCH", [](const stdfs::path&) {}, nullptr, true, true},
        {"a looser umask", chmod("app/data/info.txt", perms::group_write | perms::others_read, perm_options::add),
         "1600000000", true, true},
        {"made executable", chmod("app/data/info.txt", perms::owner_exec, perm_options::add), "1600000000", false,
         true},
        {"made read-only", chmod("app/bin/tool", perms::owner_write, perm_options::remove), "1600000000", false, true},
        {"same size, other bytes",
         [](const stdfs::path& release) {
             // The size stays at 50000 bytes, so comparing sizes would not notice this change.
             WriteFile(release / "app" / "data" / "info.txt", testsupport::RandomBytes(50000, 4));
         },
         "1600000000", false, true},
        {"a file renamed",
         [](const stdfs::path& release) {
             // Bytes and mode stay the same; nothing but the path inside the package differs.
             stdfs::rename(release / "app" / "bin" / "tool", release / "app" / "bin" / "tool2");
         },
         "1600000000", false, true},
        {"an empty folder added",
         [](const stdfs::path& release) { stdfs::create_directory(release / "app" / "empty"); }, "1600000000", false,
         true},
        {"the readme's bytes",
         [](const stdfs::path& release) {
             // This text has 46 bytes where the first had 41.
             WriteFile(release / "readme.txt", "hello, this is the readme of the next release\n");
         },
         "1600000000", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts from a new folder, so no change carries over into the next one.
        TempFolder temp;
        const stdfs::path release = temp / "release";
        const stdfs::path site = temp / "site";
        // The fixture's release without old.txt and maps: two items, app.zip at index 0 of the
        // manifest and readme.txt at index 1.
        WriteFile(release / "readme.txt", "hello, this is the readme of the release\n");
        WriteFile(release / "app" / "bin" / "tool", "#!/bin/sh\necho tool\n");
        stdfs::permissions(release / "app" / "bin" / "tool", stdfs::perms(0755));
        WriteFile(release / "app" / "data" / "info.txt", testsupport::RandomBytes(50000, 3));
        {
            testsupport::ScopedEnvironment time("SOURCE_DATE_EPOCH", std::string("1600000000"));
            ASSERT_EQ(ChildProcess::Run(kPublish, {"--new-site", release.string(), site.string()}).exitCode, 0);
        }
        // Taken before the change, since the second publication writes into the same site.
        const std::string firstApp = ReadFile(site / "app.zip");
        const auto firstLines = ManifestReading::Lines(site / "update.xml");

        c.change(release);
        testsupport::ScopedEnvironment time(
            "SOURCE_DATE_EPOCH", c.sourceDateEpoch ? std::optional<std::string>(c.sourceDateEpoch) : std::nullopt);
        // No --new-site this time: the program must find the earlier release and compare with it.
        const ChildProcess::Result result = ChildProcess::Run(kPublish, {release.string(), site.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;

        // Compares two truth values, so a case fails both when a kept package was rewritten and
        // when a changed one stayed the same.
        EXPECT_EQ(firstApp == ReadFile(site / "app.zip"), c.appKept);
        // A missing line compares unequal to any line. For a changed item, the summary check below
        // is what demands that it was published again.
        EXPECT_EQ(LineOf(site / "update.xml", "app.zip") == firstLines[0], c.appKept);
        EXPECT_TRUE(Says(result.out, c.appKept ? "kept" : "changed", "app.zip")) << result.out;
        EXPECT_EQ(LineOf(site / "update.xml", "readme.txt") == firstLines[1], c.readmeKept);
        EXPECT_TRUE(Says(result.out, c.readmeKept ? "kept" : "changed", "readme.txt")) << result.out;
        const bool nothingChanged = c.appKept && c.readmeKept;
        // Checked in both directions: the message must appear when both items are kept and must be
        // absent as soon as one changed.
        EXPECT_EQ(result.out.find("update.xml: unchanged, nothing was written") != std::string::npos, nothingChanged)
            << result.out;
    }
}

// The manifest vouches for the site's file; one that is no longer what it says is written again.
TEST_F(ChangesTest, ASiteFileThatIsNotWhatTheManifestSaysIsWrittenAgain) {
    PublishFirst();
    const std::string app = ReadFile(m_site / "app.zip");
    const std::string readme = ReadFile(m_site / "readme.txt");
    std::string damaged = app;
    // Flips one bit in the middle and leaves the size alone, so the damage shows only when the
    // bytes themselves are checked.
    damaged[damaged.size() / 2] ^= 0x20;
    WriteFile(m_site / "app.zip", damaged);
    // The second kind of damage: the manifest still names the file, but it is gone.
    stdfs::remove(m_site / "readme.txt");

    // The same time as in the first publication, so that the package built again can be compared
    // byte for byte with the first one.
    testsupport::ScopedEnvironment time("SOURCE_DATE_EPOCH", std::string("1600000000"));
    const ChildProcess::Result result = Publish();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Says(result.out, "changed", "app.zip")) << result.out;
    EXPECT_TRUE(Says(result.out, "changed", "readme.txt")) << result.out;
    // The release did not change, so repairing the site must bring back exactly the first files.
    EXPECT_EQ(ReadFile(m_site / "app.zip"), app);
    EXPECT_EQ(ReadFile(m_site / "readme.txt"), readme);
}

// ---------------------------------------------------------------------------------------------
// Files that left the release

TEST_F(ChangesTest, ItemsThatLeftTheReleaseAreListedAsRemovedWithTheirDigestsAndLeaveTheSite) {
    PublishFirst();
    const std::vector<ManifestLine> first = ManifestReading::Lines(m_site / "update.xml");
    // No manifest ever listed this file, so the clean-up must leave it; the folder listing further
    // down still expects it.
    WriteFile(m_site / "unrelated.txt", "a file no manifest named");
    stdfs::remove(m_release / "old.txt");
    stdfs::remove_all(m_release / "maps");

    const ChildProcess::Result result = Publish();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Says(result.out, "removed", "maps.zip")) << result.out;
    EXPECT_TRUE(Says(result.out, "removed", "old.txt")) << result.out;
    EXPECT_EQ(ManifestReading::Names(m_site / "update.xml"), (std::vector<std::string>{"app.zip", "readme.txt"}));
    const std::vector<ManifestLine> removed =
        ManifestReading::Lines(m_site / "update.xml", "/manifest/velmora/removed");
    ASSERT_EQ(first.size(), 4u);  // app.zip, maps.zip, old.txt, readme.txt
    // Indexes 1 and 2 are maps.zip and old.txt. Whole lines are compared, so size, key and sha256
    // must be carried over from the manifest that last listed them as items.
    EXPECT_EQ(removed, (std::vector<ManifestLine>{first[1], first[2]}));
    // The packages and files of removed items are gone, while the unrelated file is still there.
    EXPECT_EQ(FolderNames(m_site), (std::set<std::string>{"app.zip", "readme.txt", "unrelated.txt", "update.xml"}));

    // Still listed by later publications, for players who skipped this one.
    WriteFile(m_release / "readme.txt", "hello, this is the readme of the next release\n");
    ASSERT_EQ(Publish().exitCode, 0);
    // Neither name left the release in this run; the entries must come from the previous
    // manifest's own removed list.
    EXPECT_EQ(ManifestReading::Lines(m_site / "update.xml", "/manifest/velmora/removed"), removed);

    // Until an item of the name comes back (letter case ignored, as on the players' disks).
    WriteFile(m_release / "OLD.txt", "a file that a later release brings back\n");
    const ChildProcess::Result back = Publish();
    ASSERT_EQ(back.exitCode, 0) << back.err;
    // OLD.txt takes old.txt off the list although the case differs; maps.zip has not come back and
    // stays.
    EXPECT_EQ(ManifestReading::Names(m_site / "update.xml", "/manifest/velmora/removed"),
              std::vector<std::string>{"maps.zip"});
    // An item that returns counts as added, not as changed, because the previous manifest had it
    // among the removed.
    EXPECT_TRUE(Says(back.out, "added", "OLD.txt")) << back.out;
}

// A manifest edited by hand may name a nested file, or a name that leads out of the site: both are
// listed as removed, but only what lies below the site is deleted.
TEST_F(ChangesTest, OnlyFilesBelowTheSiteAreDeleted) {
    PublishFirst();
    WriteFile(m_temp / "outside.txt", "not the site's");
    WriteFile(m_temp / "elsewhere" / "secret.txt", "not the site's either");
    // By its text linked/secret.txt lies below the site, but the link leads to a folder outside
    // it. Checking the name for ".." alone would let this one through.
    stdfs::create_directory_symlink(m_temp / "elsewhere", m_site / "linked");
    WriteFile(m_site / "docs" / "guide.txt", "a nested item added by hand");
    std::string manifest = ReadFile(m_site / "update.xml");
    std::string extra;
    // One name for each way: a real file in a subfolder, a path that climbs out, and a path that
    // leaves through the link. The release has none of them, so the next publication sees all
    // three as items that left.
    for (const char* name : {"docs/guide.txt", "../outside.txt", "linked/secret.txt"})
        extra += "<item name=\"" + std::string(name) + "\" size=\"14\" key=\"00000000000000000000000000000000\"/>";
    // Inserted before the closing tag, the new elements become siblings of the published items and
    // are read as such.
    manifest.insert(manifest.find("</velmora>"), extra);
    WriteFile(m_site / "update.xml", manifest);

    const ChildProcess::Result result = Publish();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // All three are listed, whether or not a file may be deleted for them; "../outside.txt" sorts
    // first because '.' comes before letters.
    EXPECT_EQ(ManifestReading::Names(m_site / "update.xml", "/manifest/velmora/removed"),
              (std::vector<std::string>{"../outside.txt", "docs/guide.txt", "linked/secret.txt"}));
    // Both outside files must keep their text, while the nested one inside the site is deleted.
    EXPECT_EQ(ReadFile(m_temp / "outside.txt"), "not the site's");
    EXPECT_EQ(ReadFile(m_temp / "elsewhere" / "secret.txt"), "not the site's either");
    EXPECT_FALSE(stdfs::exists(m_site / "docs" / "guide.txt"));
    // A name that leads out of the site is a warning on standard error and does not fail the
    // publication: the exit code above is still 0.
    EXPECT_NE(result.err.find("warning: ../outside.txt: listed as removed; no site file is deleted"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("warning: linked/secret.txt: listed as removed"), std::string::npos) << result.err;
}

// ---------------------------------------------------------------------------------------------
// --dry-run and --json

TEST_F(ChangesTest, DryRunPrintsWhatPublishingWouldDoAndWritesNothing) {
    PublishFirst();
    // Together with the two writes below this gives every state in one run: maps.zip removed,
    // readme.txt changed, new.txt added, app.zip and old.txt kept.
    stdfs::remove_all(m_release / "maps");
    WriteFile(m_release / "readme.txt", "hello, this is the readme of the next release\n");
    WriteFile(m_release / "new.txt", "a file the next release adds to the site\n");
    const testsupport::FileTree before = testsupport::ReadTree(m_site);
    // Compared in addition to the tree, so that a manifest rewritten with the same bytes would
    // show too.
    const auto manifestTime = stdfs::last_write_time(m_site / "update.xml");

    const ChildProcess::Result dry = Publish({"--dry-run"});
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_TRUE(testsupport::ReadTree(m_site) == before);
    EXPECT_EQ(stdfs::last_write_time(m_site / "update.xml"), manifestTime);
    // The notice must open the output, ahead of the item lines.
    EXPECT_EQ(dry.out.rfind("dry run: nothing was written", 0), 0u) << dry.out;
    for (const auto& [state, name] : std::vector<std::pair<const char*, const char*>>{{"added", "new.txt"},
                                                                                      {"changed", "readme.txt"},
                                                                                      {"kept", "app.zip"},
                                                                                      {"kept", "old.txt"},
                                                                                      {"removed", "maps.zip"}})
        EXPECT_TRUE(Says(dry.out, state, name)) << state << ' ' << name << '\n' << dry.out;
    // "would be written" here against "written" after the real run: the wording is what tells the
    // two summaries apart on this line.
    EXPECT_NE(dry.out.find("update.xml: would be written with serial"), std::string::npos) << dry.out;

    // The publication itself says the same.
    const ChildProcess::Result real = Publish();
    ASSERT_EQ(real.exitCode, 0) << real.err;
    for (const auto& [state, name] : std::vector<std::pair<const char*, const char*>>{
             {"added", "new.txt"}, {"changed", "readme.txt"}, {"kept", "app.zip"}, {"removed", "maps.zip"}})
        EXPECT_TRUE(Says(real.out, state, name)) << state << ' ' << name << '\n' << real.out;
    EXPECT_NE(real.out.find("update.xml: written with serial"), std::string::npos) << real.out;

    // A dry run for a new site makes no folder.
    const stdfs::path newSite = m_temp / "new-site";
    // Even with --new-site the dry run must not create the site folder, yet it still lists what
    // would go there.
    const ChildProcess::Result fresh =
        ChildProcess::Run(kPublish, {"--dry-run", "--new-site", m_release.string(), newSite.string()});
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_TRUE(Says(fresh.out, "added", "app.zip")) << fresh.out;
    EXPECT_FALSE(stdfs::exists(newSite));
}

TEST_F(ChangesTest, JsonSummaryIsOneObjectOnStandardOutput) {
    PublishFirst();
    const std::vector<ManifestLine> first = ManifestReading::Lines(m_site / "update.xml");
    // Remembered now because the next publication replaces the manifest; the JSON has to report it
    // as previousSerial.
    const std::uint64_t firstSerial = ManifestReading::Serial(m_site / "update.xml");
    stdfs::remove(m_release / "old.txt");
    const std::string map = "the map of the first level, long enough\n";
    // A name outside ASCII has to pass through the JSON and jq unaltered. Its size is expected in
    // bytes, taken from the string written here.
    WriteFile(m_release / "地图.txt", map);
    // A folder with a dot in its name becomes the package a.b.zip and draws one warning that
    // starts with "a.b:".
    WriteFile(m_release / "a.b" / "f.txt", "dotted\n");

    const ChildProcess::Result result = Publish({"--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The first newline must also be the last character, which rules out a second line before or
    // after the object.
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line: " << result.out;
    // Turns the object into one line of eleven fields joined by "|", so that a single comparison
    // covers them all. Lists become comma-separated entries, "changed" and the matching warnings
    // become counts, and tostring makes an absent expiry read "null".
    const std::string filter =
        R"([.outcome, .siteChanged, .serial, .previousSerial, .expires, .signed,)"
        R"( (.added | map(.name + " " + .kind + " " + (.size | tostring)) | join(",")),)"
        R"( (.changed | length), (.kept | map(.name) | join(",")),)"
        R"( (.removed | map(.name + " " + .key + " " + .sha256) | join(",")),)"
        R"( (.warnings | map(select(startswith("a.b:"))) | length)] | map(tostring) | join("|"))";
    // Serials and the package size are read back from the manifest, since the test cannot know
    // them beforehand. first[2] is old.txt, whose key and sha256 must appear in the removal just
    // as the first release gave them.
    const std::string expected = "published|true|" + std::to_string(ManifestReading::Serial(m_site / "update.xml")) +
                                 "|" + std::to_string(firstSerial) + "|null|false|a.b.zip package " +
                                 LineOf(m_site / "update.xml", "a.b.zip")->size + ",地图.txt file " +
                                 std::to_string(map.size()) + "|0|app.zip,maps.zip,readme.txt|old.txt " + first[2].key +
                                 " " + first[2].sha256 + "|1\n";
    EXPECT_EQ(Jq(m_temp / "summary.json", result.out, filter), expected);
}

// Names may hold what JSON must escape, or bytes that are no UTF-8 at all: the object still parses.
TEST_F(ChangesTest, JsonTellsRefusalsAndFailuresToo) {
    // Quote, backslash and tab must be escaped in JSON; each of these names also has to be
    // refused.
    WriteFile(m_release / "a\"b\\c", "a file long enough for the updater\n");
    WriteFile(m_release / "tab\there", "a file long enough for the updater\n");
    // These bytes are not UTF-8, since 0xB5 cannot begin a character. The check below therefore
    // looks for the reason and not for the name.
    WriteFile(m_release / "\xB5\xD8\xCD\xBC.txt", "a file long enough for the updater\n");
    const ChildProcess::Result refused = Publish({"--json"});
    // Exit code 2 stands for a release that is refused, 1 for a publication that failed on the
    // way.
    ASSERT_EQ(refused.exitCode, 2);
    const std::string problems =
        Jq(m_temp / "refused.json", refused.out, R"(.outcome + "\n" + (.problems | join("\n")))");
    EXPECT_EQ(problems.rfind("refused\n", 0), 0u) << problems;
    // jq has resolved the escapes, so the names are searched as they are on disk. The last text is
    // due because the site was never created and --new-site was not given: all problems come in
    // one answer.
    for (const std::string name :
         {"a\"b\\c: ", "tab\there: ", "the name is not UTF-8", "the site folder does not exist"})
        EXPECT_NE(problems.find(name), std::string::npos) << name << '\n' << problems;

    // A site file in the way cannot be written: the failure is an object as well.
    stdfs::remove_all(m_release);
    WriteFile(m_release / "readme.txt", "hello, this is the readme of the release\n");
    // A folder now occupies the name the file needs. Creating it also creates the site, which
    // removes the earlier reason for refusal.
    stdfs::create_directories(m_site / "readme.txt");
    const ChildProcess::Result failed = Publish({"--json"});
    ASSERT_EQ(failed.exitCode, 1) << failed.err;
    EXPECT_EQ(Jq(m_temp / "failed.json", failed.out, ".outcome"), "failed\n");
}

}  // namespace
