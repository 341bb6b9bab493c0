#include "platform/net/RetryAfter.h"
#include "platform/net/TransferResult.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Outcome = net::TransferResult::Outcome;

TEST(RetryAfter, SecondsOrADateFromNow) {
    // Sun, 06 Nov 1994 08:49:37 GMT
    const auto now = std::chrono::system_clock::from_time_t(784111777);
    struct Case {
        const char* value;
        std::optional<std::chrono::seconds> wait;
    };
    const Case cases[] = {
        {"120", 120s},
        {" 7\r\n", 7s},
        {"0", 0s},
        {"99999999999999999999999", std::chrono::seconds(4294967295)},
        {"Sun, 06 Nov 1994 08:50:07 GMT", 30s},   // the date form servers send
        {"Sunday, 06-Nov-94 08:50:37 GMT", 60s},  // the obsolete forms HTTP still accepts
        {"Sun Nov  6 08:49:47 1994", 10s},
        {"Sun, 06 Nov 1994 08:00:00 GMT", 0s},  // already past
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(net::ParseRetryAfter(c.value, now), c.wait) << '"' << c.value << '"';
}

net::TransferResult Result(Outcome outcome, long status, int code = CURLE_OK) {
    net::TransferResult result;
    result.outcome = outcome;
    result.status = status;
    if (code != CURLE_OK) result.error = net::NetworkException(code, "failed");
    return result;
}

// The status counts once a response other than a success came, whoever ended the transfer.
TEST(TransferResult, StatusBeforeTheWayItEnded) {
    using Kind = net::FailureKind;
    struct Case {
        net::TransferResult result;
        Kind kind;
    };
    const Case cases[] = {
        {Result(Outcome::complete, 206), Kind::none},
        {Result(Outcome::refused, 503), Kind::transient},
        {Result(Outcome::refused, 200), Kind::permanent},
        {Result(Outcome::failed, 200, CURLE_PARTIAL_FILE), Kind::transient},
        {Result(Outcome::failed, 404, CURLE_RECV_ERROR), Kind::permanent},
        {Result(Outcome::failed, 0, CURLE_GOT_NOTHING), Kind::transient},
        {Result(Outcome::failed, 0, CURLE_ABORTED_BY_CALLBACK), Kind::permanent},
        {Result(Outcome::stopped, 200), Kind::permanent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result.Failure(), c.kind) << static_cast<int>(c.result.outcome) << " " << c.result.status;
}

}  // namespace
