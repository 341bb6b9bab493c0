// One item's fetch on its own, driven by a transfer group against test sites: when it is tried
// again on the same site, and when it moves on to the next site of its list.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/Session.h"
#include "platform/net/TransferGroup.h"
#include "platform/text/Text.h"
// The test site first: it brings in the HTTP library without the window system's macros.
#include "tests/support/TestSite.h"
#include "tests/net/RangeItem.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/fetch/ItemFetch.h"
#include "updater/fetch/RetryPolicy.h"
#include "updater/item/ItemPlace.h"
#include "updater/item/UpdateQueue.h"
#include "updater/shared/AbortSignal.h"
#include "updater/shared/RunLog.h"

using testsupport::DigestOf;
using testsupport::TestSite;

namespace {

constexpr std::size_t kBig = 400000;  // large enough for a record of its part
constexpr std::size_t kCut = 300000;

class ItemFetchTest : public ::testing::Test {
protected:
    ItemFetchTest() {
        std::filesystem::create_directories(m_folder.Path() + "Update");
        m_log.Open(m_folder.Path() + "fetch.log");
        m_limits.firstWait = std::chrono::milliseconds(1);
    }

    struct Ended {
        ItemFetch::Outcome outcome;
        int attempts = 0;  // told to the listener
    };

    // Fetches `name` with the digest of `body` from these sites, in this order.
    Ended Fetch(const std::string& name, const std::string& body, std::vector<std::string> sites) {
        UpdateQueue queue;
        EXPECT_TRUE(queue.Append(name.c_str(), name.c_str(), DigestOf(body), "", ItemPlace::Of(name, "Quillarn")));
        net::SessionOptions options;
        options.receiveTimeoutMs = 5000;
        net::Session session("Quillarn", options);
        net::TransferGroup group(session);
        fetch::RetryPolicy retries(m_limits, [] { return 0.0; });
        const ItemFetch::Place place{std::move(sites), m_folder.Path() + "Update"};
        Ended ended;
        bool told = false;
        ItemFetch fetch(*queue[0], place, group, retries, m_abort, m_log,
                        {[&] { ++ended.attempts; }, [](std::uint32_t, std::uint32_t) {}, [&] { told = true; }});
        fetch.Start();
        group.Run();
        EXPECT_TRUE(told);
        EXPECT_TRUE(fetch.HasEnded());
        if (fetch.HasEnded()) ended.outcome = fetch.Result();
        EXPECT_EQ(queue[0]->bDone, ended.outcome.kind == ItemFetch::Outcome::Kind::verified ? 1 : 0);
        return ended;
    }

    std::string Log() const { return m_folder.Read("fetch.log"); }
    std::string Downloaded(const std::string& name) const { return m_folder.Read("Update/" + name); }

    testsupport::ProgramFolder m_folder;
    fetch::RetryLimits m_limits;
    AbortSignal m_abort;
    RunLog m_log;
};

using Kind = ItemFetch::Outcome::Kind;

long Count(const std::vector<std::string>& requests, const std::string& path) {
    return std::count(requests.begin(), requests.end(), path);
}

// Each way a site fails the item for good sends it to the next site, which gives it.
struct FailoverCase {
    const char* label;
    void (*breakFirst)(TestSite& site, const std::string& body);
    long requestsOnFirst;  // what the first site was asked before it was given up
};
void PrintTo(const FailoverCase& c, std::ostream* out) { *out << c.label; }

class FailoverTest : public ItemFetchTest, public ::testing::WithParamInterface<FailoverCase> {};

TEST_P(FailoverTest, TheNextSiteGivesTheItem) {
    const std::string body = testsupport::MakeBody(20000, 3);
    TestSite first, second;
    second.Serve("/item.dat", body);
    GetParam().breakFirst(first, body);

    const Ended ended = Fetch("item.dat", body, {first.BaseUrl(), second.BaseUrl()});

    EXPECT_EQ(ended.outcome.kind, Kind::verified);
    EXPECT_EQ(Downloaded("item.dat"), body);
    EXPECT_EQ(Count(first.Requests(), "/item.dat"), GetParam().requestsOnFirst);
    EXPECT_EQ(Count(second.Requests(), "/item.dat"), 1);
    EXPECT_NE(Log().find("item item.dat: trying it on the next site, " + second.BaseUrl()), std::string::npos)
        << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Sites, FailoverTest,
    ::testing::Values(
        FailoverCase{"NotFound",
                     [](TestSite& site, const std::string&) { site.ServeStatus("/item.dat", 404, "<html>gone</html>"); },
                     1},
        FailoverCase{"Forbidden",
                     [](TestSite& site, const std::string&) {
                         site.ServeStatus("/item.dat", 403, "<html>forbidden</html>");
                     },
                     1},
        FailoverCase{"WrongFile",
                     [](TestSite& site, const std::string& body) { site.Serve("/item.dat", body + "stale"); }, 1},
        FailoverCase{"ErrorPage",
                     [](TestSite& site, const std::string&) {
                         site.Serve("/item.dat", "<html><body>" + std::string(200, 'x') + "</body></html>");
                     },
                     1},
        // Every attempt the site has, then the next.
        FailoverCase{"Overloaded",
                     [](TestSite& site, const std::string&) { site.ServeStatus("/item.dat", 503, "busy"); }, 4},
        FailoverCase{"CutEveryTime",
                     [](TestSite& site, const std::string& body) { site.ServeCut("/item.dat", body, 5000); }, 4}),
    [](const ::testing::TestParamInfo<FailoverCase>& info) { return std::string(info.param.label); });

TEST_F(ItemFetchTest, AnUnreachableSiteIsTriedItsAttemptsThenTheNextSiteGivesTheItem) {
    const std::string body = testsupport::MakeBody(9000, 4);
    TestSite second;
    second.Serve("/item.dat", body);
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(TestSite::ClosedPort()) + "/";

    const Ended ended = Fetch("item.dat", body, {unreachable, second.BaseUrl()});

    EXPECT_EQ(ended.outcome.kind, Kind::verified);
    EXPECT_EQ(Downloaded("item.dat"), body);
    const std::string log = Log();
    std::size_t retries = 0;
    for (std::size_t at = log.find("trying it again in"); at != std::string::npos;
         at = log.find("trying it again in", at + 1))
        ++retries;
    EXPECT_EQ(retries, 3u) << log;
    EXPECT_NE(log.find("not tried again on this site: all its attempts there are used"), std::string::npos) << log;
}

// A part the first site left is no part of the next site's file: that one starts at its first byte.
TEST_F(ItemFetchTest, TheNextSiteIsAskedForTheWholeFileNotTheRestOfTheFirstSitesPart) {
    const std::string body = testsupport::MakeBody(kBig, 5);
    TestSite first, second;
    auto cutting = std::make_shared<testsupport::RangeItem>(body, "\"v1\"");
    cutting->CutAt(kCut);  // every reply, the continuations included, stops there
    first.Route("/big.dat", [cutting](const httplib::Request& q, httplib::Response& r) { cutting->Handle(q, r); });
    auto whole = std::make_shared<testsupport::RangeItem>(body, "\"v1\"");
    second.Route("/big.dat", [whole](const httplib::Request& q, httplib::Response& r) { whole->Handle(q, r); });

    const Ended ended = Fetch("big.dat", body, {first.BaseUrl(), second.BaseUrl()});

    EXPECT_EQ(ended.outcome.kind, Kind::verified);
    EXPECT_EQ(Downloaded("big.dat"), body);
    const auto onFirst = cutting->Requests();
    ASSERT_EQ(onFirst.size(), 4u);
    EXPECT_EQ(onFirst[0].range, "");
    for (std::size_t i = 1; i < onFirst.size(); ++i) EXPECT_EQ(onFirst[i].range, "bytes=300000-") << i;
    const auto onSecond = whole->Requests();
    ASSERT_EQ(onSecond.size(), 1u);
    EXPECT_EQ(onSecond[0].range, "");
    EXPECT_EQ(whole->BytesSent(), body.size());
    EXPECT_FALSE(m_folder.Exists("Update/big.dat.part-info"));
}

TEST_F(ItemFetchTest, WhenNoSiteGivesTheItemTheLastFailureIsTold) {
    const std::string body = testsupport::MakeBody(9000, 6);
    TestSite first, second;
    first.Serve("/item.dat", body + "stale");
    second.ServeStatus("/item.dat", 404, "<html>gone</html>");

    const Ended ended = Fetch("item.dat", body, {first.BaseUrl(), second.BaseUrl()});

    EXPECT_EQ(ended.outcome.kind, Kind::failed);
    ASSERT_TRUE(ended.outcome.failure.has_value());
    EXPECT_EQ(ended.outcome.failure->Shown(), text::FromUtf8("下载 item.dat 文件失败"));
    EXPECT_EQ(Count(first.Requests(), "/item.dat"), 1);
    EXPECT_EQ(Count(second.Requests(), "/item.dat"), 1);
    // One attempt per site, told to the listener.
    EXPECT_EQ(ended.attempts, 2);
}

}  // namespace
