// Items that left the release: which removals the check keeps for the installation, and what
// the installation then removes, driven through the run alone with a stand-in observer.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/fs/Profile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSite.h"
#include "tests/updater/RunFixture.h"

namespace {

using testsupport::DigestOf;
using Files = std::vector<std::pair<std::string, std::string>>;  // name, bytes

class RemovalTest : public ::testing::Test, protected testsupport::RunFixture {
protected:
    RemovalTest() {
        m_folder.WriteIni("[Download]\nsite1=" + m_site.BaseUrl() + "\n");
        KeepLog();
    }
    // The session's kept connection is closed before the site stops, which would wait for it.
    ~RemovalTest() override {
        m_run.reset();
        m_session.reset();
    }

    // Serves the items and a manifest that lists them and, as removed, the given names with the
    // digests of the given bytes; extra goes in after them.
    void Publish(const Files& items, const Files& removed, const std::string& extra = "") {
        std::string xml = "<manifest><velmora>";
        for (const auto& [name, body] : items) {
            m_site.Serve("/" + name, body);
            xml += Element("item", name, body);
        }
        for (const auto& [name, body] : removed) xml += Element("removed", name, body);
        m_site.Serve("/update.xml", xml + extra + "</velmora></manifest>", "text/xml");
    }

    static std::string Element(const char* kind, const std::string& name, const std::string& body) {
        return std::string("<") + kind + " name=\"" + name + "\" size=\"" + std::to_string(body.size()) +
               "\" key=\"" + DigestOf(body) + "\"/>";
    }

    int Check() { return TheRun().Check(m_site.BaseUrl() + "update.xml"); }
    std::string Record(const std::string& key) const {
        return fs::ReadIniString("Version", key, "", m_folder.Path() + "verinfo.ini");
    }
    bool Logged(const std::string& line) const { return LogText().find(line) != std::string::npos; }

    testsupport::TestSite m_site;
};

TEST_F(RemovalTest, OnlyTheListedFilesAndPackagesGoAndTheLogSaysSo) {
    m_folder.Write("old.txt", "a file release one had");
    m_folder.Write("sub/old.dat", "data release one had");
    m_folder.Write("changed.txt", "the player's own edit");
    m_folder.Write("maps/forest.map", "forest");
    m_folder.Write("maps/deep/cave.map", "cave");
    m_folder.Write("levels/one.lvl", "one");
    m_folder.Write("verinfo.ini", "[Version]\nmaps=" + DigestOf("maps package") + "\nlevels=" + std::string(32, '0') +
                                      "\ngone=" + DigestOf("gone package") + "\nkept=1\n");
    const std::string readme = "the readme of the new release";
    Publish({{"readme.txt", readme}}, {{"old.txt", "a file release one had"},
                                                  {"sub/old.dat", "data release one had"},
                                                  {"changed.txt", "as released"},
                                                  {"never.txt", "never installed here"},
                                                  {"maps.zip", "maps package"},
                                                  {"levels.zip", "levels package"},
                                                  {"gone.zip", "gone package"}});

    ASSERT_EQ(Check(), 1);
    EXPECT_EQ(TheRun().PendingRemovals(), 4u);  // old.txt, sub/old.dat, maps.zip, gone.zip
    TheRun().Run();

    EXPECT_EQ(m_observer.Events(), (std::vector<std::string>{"started readme.txt", "verified readme.txt", "finished"}));
    EXPECT_FALSE(m_folder.Exists("old.txt"));
    EXPECT_FALSE(m_folder.Exists("sub/old.dat"));
    EXPECT_TRUE(m_folder.Exists("sub"));  // folders the release did not list stay
    EXPECT_EQ(m_folder.Read("changed.txt"), "the player's own edit");
    EXPECT_FALSE(m_folder.Exists("maps"));
    EXPECT_EQ(m_folder.Read("levels/one.lvl"), "one");
    EXPECT_EQ(Record("maps"), "");
    EXPECT_EQ(Record("gone"), "");
    EXPECT_EQ(Record("levels"), std::string(32, '0'));
    EXPECT_EQ(Record("kept"), "1");
    EXPECT_EQ(m_folder.Read("readme.txt"), readme);
    for (const char* line : {"removal old.txt: the installed file is the one listed, queued",
                             "removal maps.zip: the installed package is the one listed, queued",
                             "removal changed.txt: the installed file differs from the one listed; it is kept",
                             "3 removals with nothing to remove here", "installed readme.txt", "removed old.txt",
                             "removed sub/old.dat", "removed package maps.zip: the folder maps and its record",
                             "removed package gone.zip"})
        EXPECT_TRUE(Logged(line)) << line << "\n" << LogText();
}

// A release whose only change is a removal still makes a run (the lobby ends, the file goes,
// the lobby starts again); once done, the same manifest finds nothing to do.
TEST_F(RemovalTest, RemovalsAloneMakeARunAndADoneOneIsNotDoneAgain) {
    m_folder.Write("a.dat", "current");
    m_folder.Write("old.txt", "old");
    Publish({{"a.dat", "current"}}, {{"old.txt", "old"}});

    ASSERT_EQ(Check(), 0);
    EXPECT_EQ(TheRun().PendingRemovals(), 1u);
    TheRun().Run();
    EXPECT_EQ(m_observer.Events(), std::vector<std::string>{"finished"});
    EXPECT_FALSE(m_folder.Exists("old.txt"));
    EXPECT_EQ(m_folder.Read("a.dat"), "current");

    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(TheRun().PendingRemovals(), 0u);
    EXPECT_TRUE(Logged("1 removals with nothing to remove here")) << LogText();
}

// Each removal below lists the very bytes installed, and still nothing goes.
TEST_F(RemovalTest, NamesTheUpdaterKeepsAndPlacesTheReleaseFillsAreNeverRemoved) {
    const Files installed = {{"Quillarn", "the running updater"},
                             {"Quillarn.EX_", "its next copy"},
                             {"Quillarn.lock", "1234"},
                             {"verinfo.ini", "[Version]\nUpdate=" + DigestOf("package") + "\nmaps=" + DigestOf("maps") +
                                                 "\n"},
                             {"verinfo.digests", "cache"},
                             {"trust.ini", "[Manifest]\nSerial=1\n"},
                             {"Quillarn.log.1", "older log"},
                             {"Update/part.dat", "a part"},
                             {"maps/old.map", "old"},
                             {"pack/x.txt", "x"},
                             {"readme.txt", "readme"}};
    for (const auto& [name, body] : installed) m_folder.Write(name, body);
    const std::string settings = m_folder.Read("Quillarn.INI");
    const std::string keeps = "passed by: the updater keeps that name";
    const std::string filled = "passed by: the release still installs an item there";
    const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> cases = {
        {{"Quillarn", "the running updater"}, keeps},
        {{"QUILLARN.ex_", "its next copy"}, keeps},
        {{"Quillarn.lock", "1234"}, keeps},
        {{"Quillarn.INI", settings}, keeps},
        {{"quillarn.ini.", settings}, keeps},
        {{"verinfo.ini", m_folder.Read("verinfo.ini")}, keeps},
        {{"verinfo.digests", "cache"}, keeps},
        {{"trust.ini", "[Manifest]\nSerial=1\n"}, keeps},
        {{"Quillarn.log.1", "older log"}, keeps},
        {{"Update.zip", "package"}, keeps},
        {{"update/part.dat", "a part"}, keeps},
        {{"maps.zip", "maps"}, filled},
        {{"pack/x.txt", "x"}, filled},
        {{"README.TXT", "readme"}, filled},
    };
    Files removed;
    for (const auto& [removal, reason] : cases) removed.push_back(removal);
    const std::string newMap = "a map the new release brings";
    Publish({{"readme.txt", "readme"}, {"maps/new.map", newMap}, {"pack.zip", "a package that will not unpack"}},
            removed);

    ASSERT_EQ(Check(), 2);  // maps/new.map and pack.zip
    EXPECT_EQ(TheRun().PendingRemovals(), 0u);
    for (const auto& [removal, reason] : cases)
        EXPECT_TRUE(Logged("removal " + removal.first + " " + reason)) << removal.first << "\n" << LogText();
    TheRun().Run();
    for (const auto& [name, body] : installed) {
        if (name == "verinfo.ini" || name == "verinfo.digests") continue;  // the check itself rewrites them
        EXPECT_EQ(m_folder.Read(name), body) << name;
    }
    EXPECT_EQ(m_folder.Read("maps/new.map"), newMap);  // the run went through to its installation
    EXPECT_EQ(Record("Update"), DigestOf("package"));
    EXPECT_EQ(Record("maps"), DigestOf("maps"));
}

TEST_F(RemovalTest, AMalformedRemovalIsPassedByWhileTheManifestHolds) {
    m_folder.Write("old.txt", "old");
    const std::string md5 = DigestOf("x");
    const std::string malformed =
        "<removed name=\"nokey.txt\" size=\"1\"/>"
        "<removed name=\"badsize.txt\" size=\"one\" key=\"" + md5 + "\"/>"
        "<removed name=\"badkey.txt\" size=\"1\" key=\"not-a-digest\"/>"
        "<removed name=\"badsha.txt\" size=\"1\" key=\"" + md5 + "\" sha256=\"00\"/>"
        "<removed name=\"../outside.txt\" size=\"1\" key=\"" + md5 + "\"/>"
        "<removed name=\"/absolute.txt\" size=\"1\" key=\"" + md5 + "\"/>"
        "<removed name=\"a-name-longer-than-the-queue-holds.txt\" size=\"1\" key=\"" + md5 + "\"/>";
    Publish({{"new.dat", "new"}}, {{"old.txt", "old"}}, malformed);

    ASSERT_EQ(Check(), 1);
    EXPECT_EQ(TheRun().PendingRemovals(), 1u);
    for (const char* line : {"removal \"nokey.txt\" passed by: it lacks a name, size or key",
                             "removal \"badsize.txt\" passed by: its size is not a number",
                             "removal \"badkey.txt\" passed by: its key is not an MD5 digest",
                             "removal \"badsha.txt\" passed by: its sha256 is not a SHA-256 digest",
                             "removal \"../outside.txt\" passed by: its name is unsafe",
                             "removal \"/absolute.txt\" passed by: its name is unsafe",
                             "removal \"a-name-longer-than-the-queue-holds.txt\" passed by: its name is unsafe"})
        EXPECT_TRUE(Logged(line)) << line << "\n" << LogText();

    // The same removal beside a malformed item: the check fails, and nothing is kept to remove.
    m_run.reset();
    m_queue.clear();
    Publish({{"new.dat", "new"}}, {{"old.txt", "old"}}, "<item name=\"broken.dat\" size=\"1\"/>");
    EXPECT_EQ(Check(), -1);
    EXPECT_EQ(TheRun().PendingRemovals(), 0u);
}

// The installation looks again right before it removes: a file changed since the check stays.
TEST_F(RemovalTest, AFileChangedAfterTheCheckIsKept) {
    m_folder.Write("old.txt", "old");
    Publish({}, {{"old.txt", "old"}});
    ASSERT_EQ(Check(), 0);
    ASSERT_EQ(TheRun().PendingRemovals(), 1u);
    m_folder.Write("old.txt", "edited meanwhile");
    TheRun().Run();
    EXPECT_EQ(m_folder.Read("old.txt"), "edited meanwhile");
    EXPECT_TRUE(Logged("removal old.txt: the file changed since the check; it is kept")) << LogText();
}

TEST_F(RemovalTest, NothingIsRemovedThroughALink) {
    testsupport::TempFolder outside;
    testsupport::WriteFile(outside / "x.txt", "x");
    testsupport::WriteFile(outside / "pkg" / "y.txt", "y");
    std::error_code error;
    std::filesystem::create_directory_symlink(outside.Path(), m_folder.Path() + "data", error);
    if (error) GTEST_SKIP() << "this system cannot make a folder link here: " << error.message();
    std::filesystem::create_directory_symlink(outside / "pkg", m_folder.Path() + "ext", error);
    ASSERT_FALSE(error) << error.message();
    m_folder.Write("verinfo.ini", "[Version]\next=" + DigestOf("ext package") + "\n");
    Publish({}, {{"data/x.txt", "x"}, {"ext.zip", "ext package"}});

    ASSERT_EQ(Check(), 0);
    EXPECT_EQ(TheRun().PendingRemovals(), 0u);
    EXPECT_TRUE(Logged("removal data/x.txt passed by: it is reached through a link")) << LogText();
    EXPECT_TRUE(Logged("removal ext.zip passed by: it is reached through a link")) << LogText();
    EXPECT_EQ(testsupport::ReadFile(outside / "x.txt"), "x");
    EXPECT_EQ(testsupport::ReadFile(outside / "pkg" / "y.txt"), "y");
    EXPECT_EQ(Record("ext"), DigestOf("ext package"));
}

}  // namespace
