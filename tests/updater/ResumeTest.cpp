// Whole runs that continue a download an earlier run left unfinished: the rest is asked for
// with Range and If-Range, and every way a site or the kept part can let that down ends in the
// right file all the same.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/crypto/Sha256.h"
#include "tests/net/RangeItem.h"
#include "tests/updater/UpdateRunFixture.h"

using testsupport::RangeItem;
using testsupport::UpdateRunTest;

namespace {

std::string BodyOf(std::size_t size, unsigned seed) {
    std::string body(size, '\0');
    std::uint32_t state = seed * 2654435761u + 7u;
    for (auto& c : body) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return body;
}

std::string Sha256Of(const std::string& bytes) {
    crypto::Sha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.FinishHex();
}

constexpr std::size_t kSize = 700000;
constexpr std::size_t kCut = 500000;

struct ResumeCase {
    const char* label;
    std::string etag;  // the item's validators on the site
    std::string lastModified;
    // Between the two runs: what happens to the site's item and to the kept file.
    std::function<void(RangeItem&, std::string& body, const std::string& keptPath)> between;
    bool asksForTheRest;     // the second run's first request carries Range and If-Range
    bool onlyTheRestIsSent;  // else the whole file (or more) went out
};
void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.label; }

class ResumeRunTest : public UpdateRunTest {
protected:
    void PublishItem(const std::string& body) {
        m_site.Serve("/update.xml",
                     "<manifest><velmora><item name=\"big.dat\" size=\"" + std::to_string(body.size()) + "\" key=\"" +
                         testsupport::DigestOf(body) + "\" sha256=\"" + Sha256Of(body) + "\"/></velmora></manifest>",
                     "text/xml");
    }

    // One run; a failure box, if one shows, is answered.
    void RunAnsweringBoxes() {
        RunUpdater([](ui::Hwnd) {
            if (auto box = WaitForWindow("MessageBox", 8000))
                ipc::SendWindowMessage(*box, ipc::Message{ui::WM_COMMAND, ui::IDOK, 0});
        });
    }

    std::string Kept() const { return m_folder.Path() + "Update/big.dat"; }
};

class ResumeTest : public ResumeRunTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeTest, ACutDownloadEndsVerifiedWhateverTheSiteAndTheKeptPartDo) {
    const ResumeCase& c = GetParam();
    std::string body = BodyOf(kSize, 1);
    auto item = std::make_shared<RangeItem>(body, c.etag, c.lastModified);
    m_site.Route("/big.dat", [item](const httplib::Request& q, httplib::Response& r) { item->Handle(q, r); });
    StartLobby();
    WriteSettings();
    PublishItem(body);

    // The first run loses its connection part-way: the box shows, the part stays.
    item->CutAt(kCut);
    RunAnsweringBoxes();
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateFailed);
    EXPECT_FALSE(m_folder.Exists("big.dat"));
    const std::uintmax_t kept = std::filesystem::file_size(Kept());
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, kSize);

    item->CutAt(std::nullopt);
    item->ResetCounters();
    c.between(*item, body, Kept());
    PublishItem(body);
    std::filesystem::remove(m_folder.Path() + "restarted.log");

    RunUpdater();
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateReceived);
    EXPECT_EQ(m_folder.Read("big.dat"), body) << "the installed file is the item's";
    EXPECT_NE(RestartLog(), "");
    const auto requests = item->Requests();
    ASSERT_FALSE(requests.empty());
    if (c.asksForTheRest) {
        EXPECT_EQ(requests[0].range, "bytes=" + std::to_string(kept) + "-");
        EXPECT_EQ(requests[0].ifRange, c.etag.empty() ? c.lastModified : c.etag);
    } else {
        EXPECT_EQ(requests[0].range, "");
    }
    if (c.onlyTheRestIsSent) {
        EXPECT_EQ(requests.size(), 1u);
        EXPECT_EQ(item->BytesSent(), body.size() - kept);
    } else {
        EXPECT_GE(item->BytesSent(), body.size());
    }
    // Nothing of the download is left behind: no part, no record beside it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.Path()))
        EXPECT_EQ(entry.path().string().find(".part-info"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Sites, ResumeTest,
    ::testing::Values(
        ResumeCase{"EntityTag", "\"v1\"", "", [](auto&, auto&, auto&) {}, true, true},
        ResumeCase{"LastModifiedOnly", "", "Wed, 01 Jan 2025 10:00:00 GMT", [](auto&, auto&, auto&) {}, true, true},
        ResumeCase{"StrongTagPreferredToTheDate", "\"v1\"", "Wed, 01 Jan 2025 10:00:00 GMT", [](auto&, auto&, auto&) {},
                   true, true},
        ResumeCase{"WeakTagOnlyCannotGuardARange", "W/\"v1\"", "", [](auto&, auto&, auto&) {}, false, false},
        ResumeCase{"NoValidatorAtAll", "", "", [](auto&, auto&, auto&) {}, false, false},
        ResumeCase{"SiteIgnoresTheRange", "\"v1\"", "",
                   [](RangeItem& item, auto&, auto&) { item.SetAnswer(RangeItem::Answer::ignore); }, true, false},
        ResumeCase{"SiteSends206FromTheFirstByte", "\"v1\"", "",
                   [](RangeItem& item, auto&, auto&) { item.SetAnswer(RangeItem::Answer::wrongStart); }, true, false},
        // A new release: the manifest's key differs from the record's, nothing is continued.
        ResumeCase{"ItemChangedOnTheSite", "\"v1\"", "",
                   [](RangeItem& item, std::string& body, auto&) {
                       body = BodyOf(kSize + 1000, 2);
                       item.Replace(body, "\"v2\"");
                   },
                   false, false},
        // The manifest still names the same bytes, but the site's tag changed: If-Range fails.
        ResumeCase{"ItemsTagChangedOnTheSite", "\"v1\"", "",
                   [](RangeItem& item, const std::string& body, auto&) { item.Replace(body, "\"v2\""); }, true, false},
        ResumeCase{"KeptPartCorrupt", "\"v1\"", "",
                   [](auto&, auto&, const std::string& kept) {
                       std::fstream file(kept, std::ios::in | std::ios::out | std::ios::binary);
                       file.seekg(1000);
                       const char byte = static_cast<char>(file.get());
                       file.seekp(1000);
                       file.put(static_cast<char>(~byte));
                   },
                   true, false},
        ResumeCase{"KeptPartRecordedForAnotherKey", "\"v1\"", "",
                   [](RangeItem& item, std::string& body, auto&) {
                       // A new release of the item whose site keeps the old tag: the record's
                       // key no longer matches the manifest's, so nothing is continued.
                       body = BodyOf(kSize, 3);
                       item.Replace(body, "\"v1\"");
                   },
                   false, false},
        ResumeCase{"KeptFileAlreadyWhole", "\"v1\"", "",
                   [](auto&, const std::string& body, const std::string& kept) { testsupport::WriteFile(kept, body); },
                   false, false}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.label); });

// A continued file that fails its digest is fetched whole; when that fails too, the box shows.
TEST_F(ResumeRunTest, AContinuedFileThatFailsTwiceEndsInTheFailureBox) {
    const std::string body = BodyOf(kSize, 1);
    auto item = std::make_shared<RangeItem>(body, "\"v1\"");
    m_site.Route("/big.dat", [item](const httplib::Request& q, httplib::Response& r) { item->Handle(q, r); });
    StartLobby();
    WriteSettings();
    PublishItem(body);
    item->CutAt(kCut);
    RunAnsweringBoxes();

    // The site now serves other bytes under the same tag: neither the rest nor the whole matches.
    item->CutAt(std::nullopt);
    item->ResetCounters();
    item->Replace(BodyOf(kSize, 4), "\"v1\"");
    RunAnsweringBoxes();
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateFailed);
    EXPECT_FALSE(m_folder.Exists("big.dat"));
    const auto requests = item->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].range, "");
    EXPECT_EQ(requests[1].range, "");
    EXPECT_FALSE(m_folder.Exists("Update/big.dat.part-info"));
}

}  // namespace
