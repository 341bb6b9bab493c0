#include "FaultSite.h"
#include "RangeItem.h"

#include "platform/net/Session.h"
#include "platform/net/TransferGroup.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace {

using nettest::FaultSite;
using nettest::MakeBody;
using Outcome = net::TransferResult::Outcome;
using namespace std::chrono_literals;

net::SessionOptions Limits(int receiveMs) {
    net::SessionOptions options;
    options.connectTimeoutMs = 5000;
    options.receiveTimeoutMs = receiveMs;
    return options;
}

net::TransferRequest Get(std::string url, net::RangeRequest range = {}, std::chrono::milliseconds after = {}) {
    return net::TransferRequest{std::move(url), std::move(range), after};
}

// Keeps what its transfer delivered; refuses where told to.
class CollectingSink : public net::TransferSink {
public:
    enum class Refuse { never, atHead, atFirstBlock };
    explicit CollectingSink(Refuse refuse = Refuse::never) : m_refuse(refuse) {}

    bool OnHead(const net::ResponseHead& head) override {
        ++heads;
        this->head = head;
        return m_refuse != Refuse::atHead;
    }
    bool OnBody(const char* data, std::size_t size) override {
        if (m_refuse == Refuse::atFirstBlock) return false;
        body.append(data, size);
        return true;
    }
    void OnDone(const net::TransferResult& result) override {
        ++ends;
        this->result = result;
        if (then) then(result);
    }

    int heads = 0;
    int ends = 0;
    net::ResponseHead head;
    std::string body;
    net::TransferResult result;
    std::function<void(const net::TransferResult&)> then;

private:
    Refuse m_refuse;
};

TEST(TransferGroup, ManyTransfersLandByteExactAndTheirHeadsSayWhatCame) {
    FaultSite server;
    testsupport::RangeItem item(MakeBody(50000, 7), "\"r1\"");
    server.Route("/item", [&](const httplib::Request& req, httplib::Response& res) { item.Handle(req, res); });
    net::Session session("QuillarnTest", Limits(5000));
    net::TransferGroup group(session, net::TransferLimits{16});

    std::list<CollectingSink> sinks;
    std::vector<std::pair<std::string, std::size_t>> asked;
    for (std::size_t i = 0; i < 60; ++i) {
        const std::size_t size = i * 4099 % 300000;
        // One body without a length: the test server's library races on two chunked answers at once.
        const std::string path = (i == 30 ? "/chunked/" : "/body/") + std::to_string(size);
        asked.emplace_back(path, size);
        group.Add(Get(server.Url(path)), sinks.emplace_back());
    }
    CollectingSink& rest = sinks.emplace_back();
    group.Add(Get(server.Url("/item"), net::RangeRequest{20000, "\"r1\""}), rest);
    group.Run();

    auto sink = sinks.begin();
    for (const auto& [path, size] : asked) {
        SCOPED_TRACE(path);
        EXPECT_EQ(sink->result.outcome, Outcome::complete);
        EXPECT_EQ(sink->result.Failure(), net::FailureKind::none);
        EXPECT_EQ(sink->ends, 1);
        EXPECT_EQ(sink->heads, 1);
        EXPECT_EQ(sink->head.status, 200);
        EXPECT_EQ(sink->head.contentLength, path.starts_with("/chunked/") ? std::nullopt : std::optional(size));
        EXPECT_TRUE(sink->body == MakeBody(size));
        ++sink;
    }
    EXPECT_EQ(rest.head.status, 206);
    EXPECT_EQ(rest.head.etag, "\"r1\"");
    ASSERT_TRUE(rest.head.contentRange);
    EXPECT_EQ(rest.head.contentRange->first, 20000u);
    EXPECT_TRUE(rest.body == item.Body().substr(20000));
    EXPECT_EQ(item.Requests().at(0).ifRange, "\"r1\"");
    EXPECT_EQ(group.Running() + group.Queued(), 0u);
}

// Every request waits at the server until `batch` of them are in, and a moment longer, so the
// number seen at once is the number the client keeps in flight: a client that kept fewer would
// stall, one that sent more would have them arrive meanwhile (the server has room for them all).
class BatchSite : public testsupport::TestSite {
public:
    explicit BatchSite(int batch) : TestSite(Connections::kept, 40), m_batch(batch) {
        RoutePrefix("/batch/", [this](const httplib::Request&, const std::string&, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            const int arrival = m_arrivals++;
            m_most = std::max(m_most, ++m_inside);
            m_changed.notify_all();
            const int batchFull = (arrival / m_batch + 1) * m_batch;
            m_changed.wait_for(lock, 10s, [&] { return m_arrivals >= batchFull; });
            m_changed.wait_for(lock, 100ms, [] { return false; });
            --m_inside;
            res.set_content(MakeBody(1000, static_cast<unsigned>(arrival)), "application/octet-stream");
        });
    }
    int MostAtOnce() const {
        std::lock_guard lock(m_mutex);
        return m_most;
    }

private:
    const int m_batch;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrivals = 0;
    int m_inside = 0;
    int m_most = 0;
};

TEST(TransferGroup, KeepsToTheCapInFlightAndToTheConnectionsPerHost) {
    struct Case {
        int inFlight;
        int expected;  // at once at the server
    };
    for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{16, 6}}) {
        SCOPED_TRACE(c.inFlight);
        BatchSite server(c.expected);
        net::Session session("QuillarnTest", Limits(20000));
        net::TransferGroup group(session, net::TransferLimits{c.inFlight});
        std::list<CollectingSink> sinks;
        for (int i = 0; i < 2 * c.expected; ++i)
            group.Add(Get(server.Url("/batch/" + std::to_string(i))), sinks.emplace_back());
        group.Run();
        EXPECT_EQ(server.MostAtOnce(), c.expected);
        for (const CollectingSink& sink : sinks) EXPECT_EQ(sink.body.size(), 1000u);
    }
}

TEST(TransferGroup, ASinksRefusalStopsOnlyItsTransfer) {
    FaultSite server;
    net::Session session("QuillarnTest", Limits(5000));
    net::TransferGroup group(session);
    CollectingSink before, refusesHead(CollectingSink::Refuse::atHead),
        refusesBody(CollectingSink::Refuse::atFirstBlock), after;
    for (CollectingSink* sink : {&before, &refusesHead, &refusesBody, &after})
        group.Add(Get(server.Url("/body/400000")), *sink);
    group.Run();

    for (CollectingSink* sink : {&before, &after}) {
        EXPECT_EQ(sink->result.outcome, Outcome::complete);
        EXPECT_TRUE(sink->body == MakeBody(400000));
    }
    for (CollectingSink* sink : {&refusesHead, &refusesBody}) {
        EXPECT_EQ(sink->result.outcome, Outcome::refused);
        EXPECT_EQ(sink->result.Failure(), net::FailureKind::permanent);
        EXPECT_EQ(sink->ends, 1);
        EXPECT_TRUE(sink->body.empty());
    }
}

// Ends come on the caller's thread, where the scheduler may add the next transfer (a retry
// after the wait the server asked for, say) or stop the rest.
TEST(TransferGroup, EndsLetTheCallerAddMoreOrStopTheRest) {
    FaultSite server;
    server.Route("/busy", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_header("Retry-After", "1");
    });
    net::Session session("QuillarnTest", Limits(600000));
    net::TransferGroup group(session);

    const auto caller = std::this_thread::get_id();
    CollectingSink busy, retried;
    auto retriedAt = std::chrono::steady_clock::time_point();
    busy.then = [&](const net::TransferResult& result) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ASSERT_TRUE(result.retryAfter);
        group.Add(Get(server.Url("/body/5000"), {}, *result.retryAfter), retried);
        retriedAt = std::chrono::steady_clock::now();
    };
    group.Add(Get(server.Url("/busy")), busy);
    auto started = std::chrono::steady_clock::now();
    group.Run();
    EXPECT_EQ(busy.result.status, 503);
    EXPECT_EQ(busy.result.retryAfter, 1s);
    EXPECT_EQ(busy.result.Failure(), net::FailureKind::transient);
    EXPECT_TRUE(retried.body == MakeBody(5000));
    EXPECT_GE(std::chrono::steady_clock::now() - retriedAt, 1s);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);

    // A permanent failure stops the others, the silent one and the queued one included.
    CollectingSink missing, silent, queued;
    missing.then = [&](const net::TransferResult&) { group.Stop(); };
    group.Add(Get(server.Url("/silent")), silent);
    group.Add(Get(server.Url("/status/404")), missing);
    group.Add(Get(server.Url("/ok"), {}, 60s), queued);
    group.Run();
    EXPECT_EQ(missing.result.Failure(), net::FailureKind::permanent);
    EXPECT_EQ(silent.result.outcome, Outcome::stopped);
    EXPECT_EQ(queued.result.outcome, Outcome::stopped);
    EXPECT_EQ(queued.heads, 0);
    EXPECT_EQ(group.Running() + group.Queued(), 0u);
}

TEST(TransferGroup, AbortFromAnotherThreadEndsEveryTransferAtOnce) {
    FaultSite server;
    net::Session session("QuillarnTest", Limits(600000));
    net::TransferGroup group(session, net::TransferLimits{3});
    std::list<CollectingSink> sinks;
    group.Add(Get(server.Url("/silent-body")), sinks.emplace_back());
    group.Add(Get(server.Url("/silent")), sinks.emplace_back());
    group.Add(Get(server.Url("/drip/1000/50")), sinks.emplace_back());
    group.Add(Get(server.Url("/ok")), sinks.emplace_back());  // waits for a place
    group.Add(Get(server.Url("/ok"), {}, 60s), sinks.emplace_back());
    std::thread aborter([&] {
        server.WaitForSilentRequest();
        session.Abort();
    });
    const auto started = std::chrono::steady_clock::now();
    group.Run();
    aborter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    for (const CollectingSink& sink : sinks) {
        EXPECT_EQ(sink.ends, 1);
        EXPECT_EQ(sink.result.outcome, Outcome::failed);
        ASSERT_TRUE(sink.result.error);
        EXPECT_EQ(sink.result.error->GetCause(), net::NetworkException::Cause::aborted);
        EXPECT_EQ(sink.result.Failure(), net::FailureKind::permanent);
    }
}

TEST(TransferGroup, AStalledTransferTimesOutWhileSlowOnesGoOn) {
    FaultSite server;
    net::Session session("QuillarnTest", Limits(400));
    net::TransferGroup group(session);
    CollectingSink stalledBody, noAnswer, slow;
    group.Add(Get(server.Url("/silent-body")), stalledBody);
    group.Add(Get(server.Url("/silent")), noAnswer);
    group.Add(Get(server.Url("/drip/8/100")), slow);
    group.Run();
    for (CollectingSink* sink : {&stalledBody, &noAnswer}) {
        EXPECT_EQ(sink->result.outcome, Outcome::failed);
        ASSERT_TRUE(sink->result.error);
        EXPECT_EQ(sink->result.error->GetCode(), CURLE_OPERATION_TIMEDOUT);
        EXPECT_EQ(sink->result.Failure(), net::FailureKind::transient);
    }
    EXPECT_EQ(stalledBody.head.status, 200);
    EXPECT_EQ(noAnswer.heads, 0);
    EXPECT_EQ(slow.result.outcome, Outcome::complete);
    EXPECT_TRUE(slow.body == MakeBody(800));
}

TEST(TransferGroup, FailuresAreSortedIntoTransientAndPermanent) {
    FaultSite server;
    const std::string certs = QUILLARN_TEST_CERT_DIR;
    testsupport::TestSite untrusted(certs + "untrusted-server.pem", certs + "untrusted-server.key");
    net::Session session("QuillarnTest", Limits(5000));
    net::TransferGroup group(session);
    const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::TestSite::ClosedPort()) + "/";
    struct Case {
        std::string url;
        net::FailureKind kind;
    };
    const std::vector<Case> cases{
        {closed, net::FailureKind::transient},
        {server.Url("/cut/100000"), net::FailureKind::transient},
        {server.Url("/status/408"), net::FailureKind::transient},
        {server.Url("/status/429"), net::FailureKind::transient},
        {server.Url("/status/500"), net::FailureKind::transient},
        {server.Url("/status/502"), net::FailureKind::transient},
        {server.Url("/status/503"), net::FailureKind::transient},
        {server.Url("/status/504"), net::FailureKind::transient},
        {server.Url("/status/403"), net::FailureKind::permanent},
        {server.Url("/status/404"), net::FailureKind::permanent},
        {server.Url("/status/501"), net::FailureKind::permanent},
        {untrusted.BaseUrl(), net::FailureKind::permanent},
        {"http://quillarn-nowhere.invalid/", net::FailureKind::permanent},
        {"ftp://127.0.0.1/", net::FailureKind::permanent},
        {server.Url("/status/204"), net::FailureKind::none},
    };
    std::list<CollectingSink> sinks;
    for (const Case& c : cases) group.Add(Get(c.url), sinks.emplace_back());
    group.Run();
    auto sink = sinks.begin();
    for (const Case& c : cases) {
        EXPECT_EQ(sink->result.Failure(), c.kind) << c.url;
        ++sink;
    }
}

}  // namespace
