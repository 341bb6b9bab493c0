// Whole runs without a window whose items are in flight together, and whose items meet the
// faults of real networks: tried again after a transient failure, not after a permanent one,
// within the run's limits; Cancel and a failure with many items in flight; the figures shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/Text.h"
// The test site first: it brings in the HTTP library without the window system's macros.
#include "tests/support/TestSite.h"
#include "tests/net/RangeItem.h"
#include "tests/updater/RunFixture.h"

using testsupport::DigestOf;
using testsupport::MakeBody;

namespace {

// Holds answers back until the test lets them go (at the latest when it ends).
class Gate {
public:
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    bool Wait(std::chrono::milliseconds longest = std::chrono::seconds(20)) {
        std::unique_lock lock(m_mutex);
        return m_opened.wait_for(lock, longest, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Sends the body up to `holdAt` (with a strong tag, so the part gets its record), then waits
// for the gate before the rest.
void AnswerHeld(httplib::Response& response, std::shared_ptr<const std::string> body, std::size_t holdAt,
                Gate& gate) {
    response.set_header("ETag", "\"v1\"");
    response.set_content_provider(
        body->size(), "application/octet-stream",
        [body, holdAt, &gate](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (offset >= holdAt) gate.Wait();
            const std::size_t end = offset < holdAt ? holdAt : body->size();
            return sink.write(body->data() + offset, std::min(length, end - offset));
        });
}

class ItemsInFlightTest : public ::testing::Test, protected testsupport::RunFixture {
protected:
    ItemsInFlightTest() {
        Settings("");
        // A stand-in lobby program: proves the restart.
        m_folder.Write("Orrinvale", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/restarted.log\"\n");
        std::filesystem::permissions(m_folder.Path() + "Orrinvale", std::filesystem::perms::owner_all);
        m_context.sessionOptions.receiveTimeoutMs = 5000;
        KeepLog();
    }
    ~ItemsInFlightTest() override {
        m_gate.Open();
        m_run.reset();
        m_session.reset();
    }

    void Settings(const std::string& download) {
        m_folder.WriteIni("[Download]\nsite1=" + m_site.BaseUrl() + "\n" + download);
    }

    // The manifest names the items with their sizes and digests; each is served as it is
    // unless the test routes it.
    void Publish(const std::vector<std::pair<std::string, std::string>>& items, bool serve = true) {
        std::string xml = "<manifest><velmora>";
        for (const auto& [name, body] : items) {
            if (serve) m_site.Serve("/" + name, body);
            xml += "<item name=\"" + name + "\" size=\"" + std::to_string(body.size()) + "\" key=\"" +
                   DigestOf(body) + "\"/>";
        }
        m_site.Serve("/update.xml", xml + "</velmora></manifest>", "text/xml");
    }

    void CheckAndRun() {
        ASSERT_GT(TheRun().Check(m_site.BaseUrl() + "update.xml"), 0);
        TheRun().Run();
    }

    long RequestsFor(const std::string& path) const {
        const auto requests = m_site.Requests();
        return std::count(requests.begin(), requests.end(), path);
    }

    std::size_t Retries() const {
        const std::string log = LogText();
        std::size_t count = 0;
        for (std::size_t at = log.find("trying it again in"); at != std::string::npos;
             at = log.find("trying it again in", at + 1))
            ++count;
        return count;
    }

    bool Restarted() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end && m_folder.Read("restarted.log").empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !m_folder.Read("restarted.log").empty();
    }

    testsupport::TestSite m_site;
    Gate m_gate;
};

using Events = std::vector<std::string>;

// What the first answer does; every later one sends the item.
struct TransientCase {
    const char* label;
    std::function<void(httplib::Response&, const std::string& body, Gate& gate)> firstAnswer;
    const char* cause;  // the end of what the run log gives as the cause
    int receiveTimeoutMs = 5000;
};
void PrintTo(const TransientCase& c, std::ostream* out) { *out << c.label; }

class TransientFailureTest : public ItemsInFlightTest, public ::testing::WithParamInterface<TransientCase> {};

TEST_P(TransientFailureTest, IsTriedAgainOnTheSameSiteAndTheItemArrives) {
    const TransientCase& c = GetParam();
    m_context.sessionOptions.receiveTimeoutMs = c.receiveTimeoutMs;
    const std::string body = MakeBody(20000, 7);
    Publish({{"item.dat", body}}, false);
    auto calls = std::make_shared<std::atomic<int>>(0);
    m_site.Route("/item.dat", [this, body, calls, &c](const httplib::Request&, httplib::Response& response) {
        if ((*calls)++ == 0)
            c.firstAnswer(response, body, m_gate);
        else
            response.set_content(body, "application/octet-stream");
    });

    CheckAndRun();

    EXPECT_EQ(m_observer.Events(), (Events{"started item.dat", "started item.dat", "verified item.dat", "finished"}));
    EXPECT_EQ(RequestsFor("/item.dat"), 2);
    EXPECT_EQ(m_folder.Read("item.dat"), body);
    EXPECT_EQ(Retries(), 1u);
    const std::string log = LogText();
    EXPECT_NE(log.find(std::string(c.cause) + "; trying it again in 1 ms (attempt 2 on this site)"), std::string::npos)
        << log;
    EXPECT_TRUE(Restarted());
}

std::function<void(httplib::Response&, const std::string&, Gate&)> Status(int status) {
    return [status](httplib::Response& response, const std::string&, Gate&) {
        response.status = status;
        response.set_content("<html>try later</html>", "text/html");
    };
}

INSTANTIATE_TEST_SUITE_P(
    Causes, TransientFailureTest,
    ::testing::Values(
        TransientCase{"RequestTimeout", Status(408), "status 408"},
        TransientCase{"TooManyRequests", Status(429), "status 429"},
        TransientCase{"InternalError", Status(500), "status 500"},
        TransientCase{"BadGateway", Status(502), "status 502"},
        TransientCase{"Unavailable", Status(503), "status 503"},
        TransientCase{"GatewayTimeout", Status(504), "status 504"},
        TransientCase{"CutBody",
                      [](httplib::Response& response, const std::string& body, Gate&) {
                          testsupport::TestSite::AnswerCut(response, body, 9000);
                      },
                      "bytes remaining to read"},
        TransientCase{"DroppedBeforeAnyByte",
                      [](httplib::Response& response, const std::string& body, Gate&) {
                          testsupport::TestSite::AnswerCut(response, body, 0);
                      },
                      ""},
        // No byte within the receive time-out: the first answer never comes.
        TransientCase{"TimedOut",
                      [](httplib::Response& response, const std::string& body, Gate& gate) {
                          gate.Wait();
                          response.set_content(body, "application/octet-stream");
                      },
                      "no data for 300 ms", 300}),
    [](const ::testing::TestParamInfo<TransientCase>& info) { return std::string(info.param.label); });

// A cut body continues where it stopped, within the same run, under the site's tag.
TEST_F(ItemsInFlightTest, ACutBodyContinuesWithRangeAndIfRange) {
    const std::string body = MakeBody(400000, 8);
    Publish({{"big.dat", body}}, false);
    auto item = std::make_shared<testsupport::RangeItem>(body, "\"v1\"");
    auto calls = std::make_shared<std::atomic<int>>(0);
    m_site.Route("/big.dat", [item, calls](const httplib::Request& q, httplib::Response& r) {
        item->CutAt((*calls)++ == 0 ? std::optional<std::size_t>(300000) : std::nullopt);
        item->Handle(q, r);
    });

    CheckAndRun();

    EXPECT_EQ(m_observer.Events(), (Events{"started big.dat", "started big.dat", "verified big.dat", "finished"}));
    EXPECT_EQ(m_folder.Read("big.dat"), body);
    const auto requests = item->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].range, "");
    EXPECT_EQ(requests[1].range, "bytes=300000-");
    EXPECT_EQ(requests[1].ifRange, "\"v1\"");
    EXPECT_EQ(item->BytesSent(), body.size());
    EXPECT_NE(LogText().find("item big.dat: continuing at byte 300000 of 400000"), std::string::npos) << LogText();
    EXPECT_FALSE(m_folder.Exists("Update/big.dat.part-info"));
}

std::string HttpDateIn(std::chrono::seconds ahead) {
    const std::time_t when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + ahead);
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

struct RetryAfterCase {
    const char* label;
    std::string value;
    std::chrono::milliseconds longestAskedWait;
    long long waitMs;  // what the log says is waited
};
void PrintTo(const RetryAfterCase& c, std::ostream* out) { *out << c.label; }

class RetryAfterTest : public ItemsInFlightTest, public ::testing::WithParamInterface<RetryAfterCase> {};

TEST_P(RetryAfterTest, TheWaitTheSiteAsksForIsWaitedUpToTheLongest) {
    const RetryAfterCase& c = GetParam();
    m_context.retryLimits.longestAskedWait = c.longestAskedWait;
    const std::string body = MakeBody(9000, 9);
    Publish({{"item.dat", body}}, false);
    std::vector<std::chrono::steady_clock::time_point> asked;
    std::mutex askedMutex;
    m_site.Route("/item.dat", [&](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(askedMutex);
        asked.push_back(std::chrono::steady_clock::now());
        if (asked.size() == 1) {
            response.status = 503;
            response.set_header("Retry-After", c.value);
            response.set_content("<html>busy</html>", "text/html");
        } else {
            response.set_content(body, "application/octet-stream");
        }
    });

    CheckAndRun();

    EXPECT_EQ(m_folder.Read("item.dat"), body);
    EXPECT_NE(LogText().find("item item.dat: status 503; trying it again in " + std::to_string(c.waitMs) + " ms"),
              std::string::npos)
        << LogText();
    std::lock_guard lock(askedMutex);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_GE(asked[1] - asked[0], std::chrono::milliseconds(c.waitMs));
}

INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfterTest,
    ::testing::Values(RetryAfterCase{"Seconds", "1", std::chrono::milliseconds(60000), 1000},
                      RetryAfterCase{"SecondsBeyondTheLongest", "3600", std::chrono::milliseconds(30), 30},
                      RetryAfterCase{"HttpDateBeyondTheLongest", HttpDateIn(std::chrono::hours(1)),
                                     std::chrono::milliseconds(30), 30}),
    [](const ::testing::TestParamInfo<RetryAfterCase>& info) { return std::string(info.param.label); });

struct PermanentCase {
    const char* label;
    std::function<void(testsupport::TestSite&, const std::string& body)> serve;
};
void PrintTo(const PermanentCase& c, std::ostream* out) { *out << c.label; }

class PermanentFailureTest : public ItemsInFlightTest, public ::testing::WithParamInterface<PermanentCase> {};

TEST_P(PermanentFailureTest, IsNotTriedAgainAndShowsTheBox) {
    const std::string body = MakeBody(9000, 10);
    Publish({{"item.dat", body}}, false);
    GetParam().serve(m_site, body);

    CheckAndRun();

    EXPECT_EQ(m_observer.Events(),
              (Events{"started item.dat", text::FromUtf8("failed item.dat: 下载 item.dat 文件失败")}));
    EXPECT_EQ(RequestsFor("/item.dat"), 1);
    EXPECT_EQ(Retries(), 0u);
    EXPECT_FALSE(m_folder.Exists("item.dat"));
    EXPECT_FALSE(m_folder.Exists("restarted.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, PermanentFailureTest,
    ::testing::Values(PermanentCase{"NotFound",
                                    [](auto& site, const std::string&) {
                                        site.ServeStatus("/item.dat", 404, "<html>not found</html>");
                                    }},
                      PermanentCase{"Forbidden",
                                    [](auto& site, const std::string&) {
                                        site.ServeStatus("/item.dat", 403, "<html>forbidden</html>");
                                    }},
                      PermanentCase{"DigestMismatch",
                                    [](auto& site, const std::string& body) { site.Serve("/item.dat", body + "x"); }}),
    [](const ::testing::TestParamInfo<PermanentCase>& info) { return std::string(info.param.label); });

TEST_F(ItemsInFlightTest, ASiteThatKeepsFailingIsGivenUpAfterFourAttempts) {
    const std::string body = MakeBody(9000, 11);
    Publish({{"item.dat", body}}, false);
    m_site.ServeStatus("/item.dat", 503, "<html>busy</html>");

    CheckAndRun();

    const std::string failed = text::FromUtf8("failed item.dat: 下载 item.dat 文件失败");
    EXPECT_EQ(m_observer.Events(), (Events{"started item.dat", "started item.dat", "started item.dat",
                                           "started item.dat", failed}));
    EXPECT_EQ(RequestsFor("/item.dat"), 4);
    EXPECT_EQ(Retries(), 3u);
    EXPECT_NE(LogText().find("item item.dat: status 503; not tried again on this site: all its attempts there are used"),
              std::string::npos)
        << LogText();
    EXPECT_FALSE(m_folder.Exists("restarted.log"));
}

// The second wait (twice the first) would take the run past its budget: it gives up instead.
TEST_F(ItemsInFlightTest, NoRunWaitsInRetriesLongerThanItsBudget) {
    m_context.retryLimits.firstWait = std::chrono::milliseconds(30);
    m_context.retryLimits.runWaitBudget = std::chrono::milliseconds(50);
    const std::string body = MakeBody(9000, 12);
    Publish({{"item.dat", body}}, false);
    m_site.ServeStatus("/item.dat", 503, "<html>busy</html>");

    CheckAndRun();

    EXPECT_EQ(RequestsFor("/item.dat"), 2);
    EXPECT_EQ(Retries(), 1u);
    EXPECT_NE(LogText().find("not tried again on this site: the run has waited for retries all it may"),
              std::string::npos)
        << LogText();
    const Events events = m_observer.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), text::FromUtf8("failed item.dat: 下载 item.dat 文件失败"));
}

// Over plain HTTP/1.1 six items are in flight at once: the first is answered only once the
// sixth was asked for. They are reported in queue order all the same.
TEST_F(ItemsInFlightTest, ManyItemsAreInFlightTogetherAndReportedInQueueOrder) {
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 30; ++i)
        items.emplace_back("item" + std::to_string(i) + ".dat", MakeBody(2000 + 997 * i, 20 + i));
    Publish(items);
    Gate sixthAsked;
    std::atomic<bool> firstWaited{false};
    m_site.Route("/item0.dat", [&](const httplib::Request&, httplib::Response& response) {
        firstWaited = sixthAsked.Wait(std::chrono::seconds(10));
        response.set_content(items[0].second, "application/octet-stream");
    });
    m_site.Route("/item5.dat", [&](const httplib::Request&, httplib::Response& response) {
        sixthAsked.Open();
        response.set_content(items[5].second, "application/octet-stream");
    });

    CheckAndRun();

    EXPECT_TRUE(firstWaited);
    Events expected;
    std::uint32_t total = 0;
    for (const auto& [name, body] : items) {
        expected.push_back("started " + name);
        expected.push_back("verified " + name);
        total += static_cast<std::uint32_t>(body.size());
        EXPECT_EQ(m_folder.Read(name), body) << name;
    }
    expected.push_back("finished");
    EXPECT_EQ(m_observer.Events(), expected);
    EXPECT_EQ(m_observer.LastProgressName(), items.back().first);
    EXPECT_EQ(m_observer.LastProgress().runReceived, total);
    EXPECT_EQ(m_observer.LastProgress().fileReceived, items.back().second.size());
    EXPECT_TRUE(Restarted());
}

// The first item stops half-way while the two after it arrive: the figures name the first
// item, with its own bytes, and the run's count has every byte of all three.
TEST_F(ItemsInFlightTest, TheFiguresNameTheOldestItemInFlightAndCountEveryByte) {
    const auto first = std::make_shared<const std::string>(MakeBody(100000, 30));
    const std::string second = MakeBody(30000, 31), third = MakeBody(40000, 32);
    Publish({{"a.dat", *first}, {"b.dat", second}, {"c.dat", third}});
    m_site.Route("/a.dat", [&](const httplib::Request&, httplib::Response& response) {
        AnswerHeld(response, first, 20000, m_gate);
    });
    std::optional<std::pair<std::string, RunProgress>> whileHeld;
    m_observer.onBytes = [&](const RunProgress& progress) {
        if (!whileHeld && progress.runReceived == 20000 + 30000 + 40000) {
            whileHeld.emplace(m_observer.LastProgressName(), progress);
            m_gate.Open();
        }
    };

    CheckAndRun();

    ASSERT_TRUE(whileHeld.has_value());
    EXPECT_EQ(whileHeld->first, "a.dat");
    EXPECT_EQ(whileHeld->second.fileSize, 100000u);
    EXPECT_EQ(whileHeld->second.fileReceived, 20000u);
    EXPECT_EQ(m_observer.Events(), (Events{"started a.dat", "verified a.dat", "started b.dat", "verified b.dat",
                                           "started c.dat", "verified c.dat", "finished"}));
    EXPECT_EQ(m_observer.LastProgressName(), "c.dat");
    EXPECT_EQ(m_observer.LastProgress().runReceived, 100000u + 30000u + 40000u);
    EXPECT_EQ(m_folder.Read("a.dat"), *first);
}

std::size_t OpenFiles() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// An item's file is open only while its body arrives: however many items a run has, it holds
// no more files than it has bodies arriving (over HTTP/1.1 six), beside its connections and
// the test site's own.
TEST_F(ItemsInFlightTest, ARunOfManyItemsHoldsOnlyTheFilesOfTheBodiesArriving) {
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 1000; ++i) items.emplace_back("many/item" + std::to_string(i) + ".dat", MakeBody(300, i));
    Publish(items);
    const std::size_t before = OpenFiles();
    std::size_t most = 0;
    m_observer.onBytes = [&](const RunProgress&) { most = std::max(most, OpenFiles()); };

    CheckAndRun();

    const Events events = m_observer.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "finished");
    EXPECT_EQ(m_folder.Read("many/item999.dat"), items.back().second);
    // Six files, six connections on either side, the manifest's connection, the log, and a
    // few to spare for sockets the site has yet to close. Files opened when a transfer is
    // queued would be 64; files left open, a thousand.
    EXPECT_LE(most, before + 6 + 2 * 6 + 2 + 1 + 5) << before;
}

constexpr std::size_t kHeldSize = 400000;
constexpr std::size_t kHeldAt = 300000;

class HeldItemsTest : public ItemsInFlightTest {
protected:
    // Items that each stop after kHeldAt bytes until the test ends.
    std::vector<std::pair<std::string, std::string>> HeldItems(int count) {
        std::vector<std::pair<std::string, std::string>> items;
        for (int i = 0; i < count; ++i) {
            const std::string name = "big" + std::to_string(i) + ".dat";
            auto body = std::make_shared<const std::string>(MakeBody(kHeldSize, 40 + i));
            m_site.Route("/" + name, [this, body](const httplib::Request&, httplib::Response& response) {
                AnswerHeld(response, body, kHeldAt, m_gate);
            });
            items.emplace_back(name, *body);
        }
        return items;
    }

    // Each part holds exactly what arrived, with its record for the next run; nothing is installed.
    void ExpectPartsKept(const std::vector<std::pair<std::string, std::string>>& held) {
        for (const auto& [name, body] : held) {
            EXPECT_EQ(m_folder.Read("Update/" + name), body.substr(0, kHeldAt)) << name;
            EXPECT_TRUE(m_folder.Exists("Update/" + name + ".part-info")) << name;
            EXPECT_FALSE(m_folder.Exists(name)) << name;
        }
        EXPECT_FALSE(m_folder.Exists("restarted.log"));
    }
};

TEST_F(HeldItemsTest, CancelStopsEveryItemInFlightAtOnceAndKeepsTheirParts) {
    const auto held = HeldItems(6);
    Publish(held, false);
    m_observer.onBytes = [this](const RunProgress& progress) {
        if (progress.runReceived >= 6 * kHeldAt) m_abort.Raise();
    };

    CheckAndRun();

    EXPECT_EQ(m_observer.Events(), (Events{"started big0.dat", "cancelled"}));
    ExpectPartsKept(held);
}

TEST_F(HeldItemsTest, AFailureWithManyInFlightShowsOneBoxAndStopsTheOthers) {
    auto items = HeldItems(5);
    const std::string bad = MakeBody(9000, 50);
    items.emplace_back("bad.dat", bad);
    Publish(items, false);
    // The bad item answers once every other item has its part.
    Gate partsArrived;
    m_site.Route("/bad.dat", [&](const httplib::Request&, httplib::Response& response) {
        partsArrived.Wait(std::chrono::seconds(10));
        response.status = 404;
        response.set_content("<html>not found</html>", "text/html");
    });
    m_observer.onBytes = [&](const RunProgress& progress) {
        if (progress.runReceived >= 5 * kHeldAt) partsArrived.Open();
    };

    CheckAndRun();

    EXPECT_EQ(m_observer.Events(),
              (Events{"started big0.dat", text::FromUtf8("failed bad.dat: 下载 bad.dat 文件失败")}));
    items.pop_back();
    ExpectPartsKept(items);
    EXPECT_FALSE(m_folder.Exists("bad.dat"));
}

}  // namespace
