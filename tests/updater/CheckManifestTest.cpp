#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/fs/File.h"
#include "tests/support/TestSite.h"
#include "tests/updater/UpdaterFixture.h"

using testsupport::DigestOf;

namespace {

class CheckManifestTest : public ::testing::Test {
protected:
    CheckManifestTest() : m_context(m_folder.Context()), m_dlg(m_context) { m_dlg.m_strAppDir = m_folder.Path(); }

    int Check(const std::string& manifest) {
        m_site.Serve("/update.xml", manifest, "text/xml");
        return m_dlg.CheckManifest(m_site.BaseUrl() + "update.xml");
    }

    static std::string Manifest(const std::string& items) {
        return "<?xml version=\"1.0\"?><manifest><velmora>" + items + "</velmora></manifest>";
    }
    static std::string Item(const std::string& name, const std::string& size, const std::string& key) {
        return "<item name=\"" + name + "\" size=\"" + size + "\" key=\"" + key + "\"/>";
    }

    std::vector<std::string> QueuedNames() const {
        std::vector<std::string> names;
        for (const auto& item : m_dlg.m_items) names.push_back(item->szName);
        return names;
    }

    testsupport::ProgramFolder m_folder;
    testsupport::TestSite m_site;
    AppContext m_context;
    testsupport::TestUpdateDlg m_dlg;
};

TEST_F(CheckManifestTest, DecidesItemByItemInManifestOrder) {
    const std::string current = "installed bytes";
    m_folder.Write("current.dat", current);
    m_folder.Write("changed.dat", "old bytes");
    m_folder.Write("sub/nested.dat", current);
    m_folder.Write("verinfo.ini", "[Version]\npkgsame=ABCDEF0123456789ABCDEF0123456789\npkgold=1111\n");

    const int queued =
        Check(Manifest(Item("current.dat", "10", DigestOf(current)) +        // same digest: current
                       Item("changed.dat", "2048", DigestOf("new bytes")) +  // differs: queued
                       Item("missing.dat", "1024", "0123") +                 // absent: queued
                       Item("upper.dat", "1",
                            [&] {  // upper-case key: queued
                                std::string key = DigestOf(current);
                                for (char& c : key) c = char(toupper(c));
                                m_folder.Write("upper.dat", current);
                                return key;
                            }()) +
                       Item("sub/nested.dat", "5", DigestOf(current)) +                // nested, current
                       Item("pkgsame.zip", "7", "abcdef0123456789abcdef0123456789") +  // record equal ignoring case
                       Item("pkgold.ZIP", "100", "2222") +                             // record differs: queued
                       Item("pkgnew.zip", "3", "3333") +                               // no record: queued
                       Item("pkgempty.zip", "4", "") +                                 // empty key, no record: current
                       Item("a.b.zip", "6", "4444")));                                 // looked up under "a": queued

    EXPECT_EQ(queued, 6);
    EXPECT_EQ(QueuedNames(), (std::vector<std::string>{"changed.dat", "missing.dat", "upper.dat", "pkgold.ZIP",
                                                       "pkgnew.zip", "a.b.zip"}));
    for (std::size_t i = 0; i < m_dlg.m_items.size(); ++i) {
        EXPECT_EQ(m_dlg.m_items[i]->nIndex, int(i));
        EXPECT_EQ(m_dlg.m_items[i]->bDone, 0);
        EXPECT_STREQ(m_dlg.m_items[i]->szLocalName, m_dlg.m_items[i]->szName);
    }
    EXPECT_EQ(m_dlg.m_items[0]->strKey, DigestOf("new bytes"));
    EXPECT_EQ(m_dlg.m_nTotalSize, 2048u + 1024 + 1 + 100 + 3 + 6);
}

TEST_F(CheckManifestTest, NothingToUpdateGivesZero) {
    m_folder.Write("f.dat", "x");
    EXPECT_EQ(Check(Manifest(Item("f.dat", "1", DigestOf("x")))), 0);
    EXPECT_EQ(Check("<manifest><velmora/><other><item name=\"a\" size=\"1\" key=\"k\"/></other></manifest>"), 0);
    EXPECT_EQ(Check("<manifest><velmora><group>" + Item("deep.dat", "1", "k") + "</group></velmora></manifest>"), 0);
    EXPECT_TRUE(m_dlg.m_items.empty());
}

TEST_F(CheckManifestTest, SameNameTwiceIsQueuedTwiceAndTotalWraps) {
    EXPECT_EQ(Check(Manifest(Item("big.dat", "4294967295", "k") + Item("big.dat", "2", "k"))), 2);
    EXPECT_EQ(m_dlg.m_nTotalSize, 1u);  // 32-bit wrap
}

TEST_F(CheckManifestTest, ServerFailuresFailTheCheck) {
    m_site.ServeStatus("/update.xml", 404, "<html>not here</html>");
    EXPECT_EQ(m_dlg.CheckManifest(m_site.BaseUrl() + "update.xml"), -1);
    m_site.ServeStatus("/update.xml", 500, Manifest(Item("a", "1", "k")));
    EXPECT_EQ(m_dlg.CheckManifest(m_site.BaseUrl() + "update.xml"), -1);
    EXPECT_EQ(Check(""), -1);
    EXPECT_EQ(Check("<html><body>error page<br></body>"), -1);
    EXPECT_TRUE(m_dlg.m_items.empty());
}

TEST_F(CheckManifestTest, UnreachableOrSilentSiteFailsTheCheck) {
    m_context.manifestTimeouts = {1000, 1000, 1000, 300};
    m_site.Route("/update.xml", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        response.set_content("<manifest/>", "text/xml");
    });
    EXPECT_EQ(m_dlg.CheckManifest(m_site.BaseUrl() + "update.xml"), -1);

    const std::string closed = m_site.BaseUrl();
    m_site.Stop();
    EXPECT_EQ(m_dlg.CheckManifest(closed + "update.xml"), -1);
}

TEST_F(CheckManifestTest, InvalidItemsFailTheWholeCheck) {
    const std::string longName(32, 'n');
    const std::vector<std::string> bad = {
        "<item size=\"1\" key=\"k\"/>",             // no name
        "<item name=\"a\" key=\"k\"/>",             // no size
        "<item name=\"a\" size=\"1\"/>",            // no key
        "<item NAME=\"a\" size=\"1\" key=\"k\"/>",  // names are case-sensitive
        Item("a", "-1", "k"),
        Item("a", "4294967296", "k"),
        Item("a", "12a", "k"),
        Item("a", "", "k"),
        Item("a", "0x10", "k"),
        Item("", "1", "k"),
        Item("../escape.dat", "1", "k"),
        Item("sub/../../escape.dat", "1", "k"),
        Item("sub\\..\\escape.dat", "1", "k"),
        Item("..", "1", "k"),
        Item("/etc/passwd", "1", "k"),
        Item("\\abs.dat", "1", "k"),
        Item("c:x.dat", "1", "k"),
        Item(longName, "1", "k"),
    };
    for (const auto& item : bad) {
        m_dlg.m_items.clear();
        // A stale valid item ahead of the bad one stays queued, but the check fails.
        EXPECT_EQ(Check(Manifest(Item("first.dat", "1", "k") + item)), -1) << item;
    }
}

TEST_F(CheckManifestTest, SizesWithBlanksAndTheLargestValueAreAccepted) {
    EXPECT_EQ(Check(Manifest(Item("a", " 42 ", "k") + Item("b", "4294967295", "k"))), 2);
    EXPECT_EQ(m_dlg.m_nTotalSize, 41u);  // 42 + 4294967295 wraps to 41
    const std::string name31(31, 'n');
    m_dlg.m_items.clear();
    EXPECT_EQ(Check(Manifest(Item(name31, "1", "k"))), 1);
    EXPECT_EQ(std::string(m_dlg.m_items[0]->szName), name31);
}

TEST_F(CheckManifestTest, UnreadableInstalledFileFailsTheCheck) {
    std::filesystem::create_directories(m_folder.Path() + "folder.dat");
    EXPECT_EQ(Check(Manifest(Item("folder.dat", "1", "k"))), -1);
}

TEST_F(CheckManifestTest, AFileThatCannotBeReadFailsTheCheckWithTheItemsBeforeItQueued) {
    std::string items;
    std::vector<std::string> queuedBefore;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i) + ".dat";
        m_folder.Write(name, name);
        const bool stale = i % 3 == 0;
        items += Item(name, "1", DigestOf(stale ? "other" : name));
        if (stale && i < 20) queuedBefore.push_back(name);
    }
    // Item 20 is held open by another writer: its digest cannot be taken, wherever it is read.
    fs::File writer(m_folder.Path() + "f20.dat",
                    fs::File::modeWrite | fs::File::modeNoTruncate | fs::File::shareDenyNone);

    EXPECT_EQ(Check(Manifest(items)), -1);
    EXPECT_EQ(QueuedNames(), queuedBefore);
}

TEST_F(CheckManifestTest, HostileDocumentsAreRefusedWithoutReachingOut) {
    m_folder.Write("secret.txt", "SECRET");
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE manifest [<!ENTITY x SYSTEM \"file://" +
                                 m_folder.Path() +
                                 "secret.txt\">]><manifest><velmora><item name=\"a&x;\" size=\"1\" "
                                 "key=\"k\"/></velmora></manifest>";
    const int result = Check(external);
    for (const auto& name : QueuedNames()) EXPECT_EQ(name.find("SECRET"), std::string::npos);
    EXPECT_LE(result, 1);

    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE manifest [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 12; ++i) {
        std::string refs;
        for (int j = 0; j < 10; ++j) refs += "&l" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + refs + "\">";
    }
    laughs += "]><manifest><velmora><item name=\"&l12;\" size=\"1\" key=\"k\"/></velmora></manifest>";
    m_dlg.m_items.clear();
    EXPECT_EQ(Check(laughs), -1);
}

}  // namespace
