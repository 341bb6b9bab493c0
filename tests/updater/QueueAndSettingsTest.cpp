#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/updater/UpdaterFixture.h"
#include "updater/settings/RunSettings.h"

namespace {

class QueueTest : public ::testing::Test {
protected:
    testsupport::ProgramFolder m_folder;
    AppContext m_context = m_folder.Context();
    testsupport::TestUpdateDlg m_dlg{m_context};
};

TEST_F(QueueTest, AppendsRecordsWithConsecutiveIndexes) {
    EXPECT_TRUE(m_dlg.AddItem("a.dat", "k1"));
    EXPECT_TRUE(m_dlg.AddItem("b.dat", "k2", "local.dat"));
    // A local name that is null or left out falls back to the item's name, so this record holds
    // c.dat twice.
    EXPECT_TRUE(m_dlg.AddItem("c.dat", "k3", nullptr));
    ASSERT_EQ(m_dlg.m_items.size(), 3u);
    EXPECT_EQ(m_dlg.m_items[1]->nIndex, 1);
    EXPECT_STREQ(m_dlg.m_items[1]->szName, "b.dat");
    EXPECT_STREQ(m_dlg.m_items[1]->szLocalName, "local.dat");
    EXPECT_STREQ(m_dlg.m_items[2]->szLocalName, "c.dat");
    EXPECT_EQ(m_dlg.m_items[2]->strKey, "k3");
    EXPECT_EQ(m_dlg.m_items[2]->bDone, 0);
}

// A name of 31 characters is the longest accepted; 32 are refused for either name. A refused item
// must leave no record behind, so the queue is checked before the first valid one is added.
TEST_F(QueueTest, RefusesWhatTheRecordCannotHoldWhole) {
    const std::string name31(31, 'a'), name32(32, 'a');
    EXPECT_FALSE(m_dlg.AddItem(nullptr, "k"));
    EXPECT_FALSE(m_dlg.AddItem(name32.c_str(), "k"));
    EXPECT_FALSE(m_dlg.AddItem("short", "k", name32.c_str()));
    EXPECT_TRUE(m_dlg.m_items.empty());
    EXPECT_TRUE(m_dlg.AddItem(name31.c_str(), "k", name31.c_str()));
    EXPECT_EQ(std::string(m_dlg.m_items[0]->szName), name31);
}

struct SiteCase {
    const char* ini;
    const char* expected;
};

// Test names show the settings on one line instead of the case's raw bytes.
void PrintTo(const SiteCase& c, std::ostream* out) {
    // Inner line breaks become spaces and the last one is dropped, so a case prints as "[Download]
    // site1=update.test/base".
    std::string line = *c.ini ? c.ini : "no settings";
    std::replace(line.begin(), line.end(), '\n', ' ');
    while (!line.empty() && line.back() == ' ') line.pop_back();
    *out << line;
}

class SettingsTest : public QueueTest, public ::testing::WithParamInterface<SiteCase> {};

TEST_P(SettingsTest, SiteAddressIsNormalised) {
    m_folder.WriteIni(GetParam().ini);
    m_dlg.PrepareUpdate();
    EXPECT_EQ(m_dlg.m_strSiteUrl, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, SettingsTest,
    ::testing::Values(SiteCase{"[Download]\nsite1=update.test/base\n", "http://update.test/base/"},
                      SiteCase{"[Download]\nsite1=http://update.test/base/\n", "http://update.test/base/"},
                      SiteCase{"[download]\nSITE1 = http://update.test/x\n", "http://update.test/x/"},
                      SiteCase{"[Download]\nsite1=HTTP://update.test/\n", "HTTP://update.test/"},
                      SiteCase{"[Download]\nsite1=https://update.test/base\n", "https://update.test/base/"},
                      SiteCase{"[Download]\nsite1=HTTPS://update.test/\n", "HTTPS://update.test/"},
                      SiteCase{"[Download]\nsite1=update.test/a://b\n", "http://update.test/a://b/"},
                      SiteCase{"[Download]\nsite1=127.0.0.1:8080\n", "http://127.0.0.1:8080/"},
                      SiteCase{"", "http://update.orrinvale.example/velmora/"}));

struct MirrorCase {
    const char* label;
    const char* ini;
    std::vector<std::string> sites;  // every site, in the order they are tried
};
void PrintTo(const MirrorCase& c, std::ostream* out) { *out << c.label; }

class MirrorSettingsTest : public QueueTest, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(MirrorSettingsTest, FurtherSitesFollowSite1InNumberOrder) {
    m_folder.WriteIni(GetParam().ini);
    const RunSettings settings = RunSettings::Read(m_context);
    EXPECT_EQ(settings.siteUrls, GetParam().sites);
    EXPECT_EQ(settings.siteUrl, settings.siteUrls.front());
}

const char* const kDefaultSite = "http://update.orrinvale.example/velmora/";

INSTANTIATE_TEST_SUITE_P(
    Mirrors, MirrorSettingsTest,
    ::testing::Values(
        MirrorCase{"OnlySite1", "[Download]\nsite1=a.test\n", {"http://a.test/"}},
        MirrorCase{"NineSites",
                   "[Download]\nsite1=s1.test\nsite2=s2.test\nsite3=s3.test\nsite4=s4.test\nsite5=s5.test\n"
                   "site6=s6.test\nsite7=s7.test\nsite8=s8.test\nsite9=s9.test\n",
                   {"http://s1.test/", "http://s2.test/", "http://s3.test/", "http://s4.test/", "http://s5.test/",
                    "http://s6.test/", "http://s7.test/", "http://s8.test/", "http://s9.test/"}},
        MirrorCase{"GapsLeaveNoHole", "[Download]\nsite1=a.test\nsite3=c.test\nsite9=i.test\n",
                   {"http://a.test/", "http://c.test/", "http://i.test/"}},
        MirrorCase{"NumberOrderNotFileOrder", "[Download]\nsite3=c.test\nsite1=a.test\nsite2=b.test\n",
                   {"http://a.test/", "http://b.test/", "http://c.test/"}},
        MirrorCase{"MissingSite1KeepsItsDefault", "[Download]\nsite2=b.test\n", {kDefaultSite, "http://b.test/"}},
        MirrorCase{"NormalisedAsSite1",
                   "[download]\nsite1=a.test\nSITE2 = https://b.test/x\nsite3='HTTP://c.test/'\n"
                   "site4=127.0.0.1:8080\nsite5=d.test/a://b\n",
                   {"http://a.test/", "https://b.test/x/", "HTTP://c.test/", "http://127.0.0.1:8080/",
                    "http://d.test/a://b/"}},
        MirrorCase{"BlankMirrorsAreOff", "[Download]\nsite1=a.test\nsite2=\nsite3=\"\"\nsite4=   \nsite5=e.test\n",
                   {"http://a.test/", "http://e.test/"}},
        MirrorCase{"OtherNumbersAreNoSites",
                   "[Download]\nsite1=a.test\nsite0=z.test\nsite10=j.test\nsite02=b.test\nsite=x.test\n",
                   {"http://a.test/"}},
        MirrorCase{"AnAddressGivenTwiceIsTriedOnce",
                   "[Download]\nsite1=a.test\nsite2=http://a.test/\nsite3=b.test\nsite4=b.test/\n",
                   {"http://a.test/", "http://b.test/"}},
        MirrorCase{"MirrorsOutsideTheSectionDoNotCount", "[Download]\nsite1=a.test\n[Setup]\nsite2=b.test\n",
                   {"http://a.test/"}}),
    [](const ::testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.label); });

struct TransfersCase {
    const char* setting;  // nullptr: none written
    int expected;
};

TEST(TransfersSetting, CapsTheItemsInFlightAndFallsBackToTheDefault) {
    const TransfersCase cases[] = {{nullptr, 64}, {"1", 1},     {"6", 6},  {"64", 64}, {" 16", 16},
                                   {"65", 64},    {"100000", 64}, {"0", 64}, {"-3", 64}, {"many", 64}};
    for (const TransfersCase& c : cases) {
        testsupport::ProgramFolder folder;
        folder.WriteIni(c.setting ? std::string("[Download]\nTransfers=") + c.setting + "\n" : std::string());
        EXPECT_EQ(RunSettings::Read(folder.Context()).transfers, c.expected) << (c.setting ? c.setting : "none");
    }
}

TEST(RetrySettings, TheLimitsComeFromTheContext) {
    testsupport::ProgramFolder folder;
    AppContext context = folder.Context();
    context.retryLimits.attemptsPerSite = 2;
    context.retryLimits.runWaitBudget = std::chrono::milliseconds(7);
    const RunSettings settings = RunSettings::Read(context);
    EXPECT_EQ(settings.retryLimits.attemptsPerSite, 2);
    EXPECT_EQ(settings.retryLimits.runWaitBudget, std::chrono::milliseconds(7));
    // A player's run waits the policy's own limits.
    EXPECT_EQ(AppContext("a", "b").retryLimits.firstWait, std::chrono::milliseconds(1000));
}

TEST_F(QueueTest, FoldersComeFromTheProgramFolderAndTheSettings) {
    m_dlg.PrepareUpdate();
    EXPECT_EQ(m_dlg.m_strAppDir, m_folder.Path());
    EXPECT_EQ(m_dlg.m_strInstallDir, m_folder.Path());
    EXPECT_EQ(m_dlg.m_strTempDir, m_folder.Path() + "Update");
    EXPECT_TRUE(std::filesystem::is_directory(m_dlg.m_strTempDir));
    EXPECT_NE(m_dlg.m_pSession, nullptr);
    EXPECT_EQ(m_dlg.m_nTotalSize, 0u);
}

// An empty TempDir differs from a missing one: missing gives the Update folder, empty gives the
// program folder itself.
TEST_F(QueueTest, EmptyTempDirMakesTheProgramFolderTheDownloadFolder) {
    m_folder.WriteIni("[Setup]\nTempDir=\n");
    m_dlg.PrepareUpdate();
    EXPECT_EQ(m_dlg.m_strTempDir, m_folder.Path());
}

TEST_F(QueueTest, WorkerEndsOnTheQuitEventWithoutDownloading) {
    m_dlg.AddItem("a.dat", "k");
    m_dlg.PrepareUpdate();
    // Event 1 is the quit event. Joining afterwards ensures the worker has ended before its state
    // and the item are read.
    m_dlg.m_hEvents[1].Set();
    m_dlg.m_hThread.join();
    EXPECT_EQ(m_dlg.m_nState, CUpdateDlg::kStateIdle);
    EXPECT_EQ(m_dlg.m_items[0]->bDone, 0);
}

}  // namespace
