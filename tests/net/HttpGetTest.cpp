/*
 * Runs net::HttpGet against a local FaultSite and checks which of two outcomes a route gives: a
 * response with status and body, or a NetworkException with a libcurl code. CodeOfFailedGet turns
 * the second outcome into a plain int, so a failure can be compared in one line. No test shares a
 * site with another, so a route left hanging cannot disturb the next test.
 */
#include "FaultSite.h"

#include "platform/net/HttpGet.h"
#include "platform/net/NetworkException.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using nettest::FaultSite;

// The fourth value is the receive limit. The tests that wait for a time-out set it to 300 ms so
// that they end quickly.
constexpr net::Timeouts generous{5000, 5000, 15000, 15000};

struct StatusCase {
    const char* name;
    const char* path;
    long status;
    const char* body;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatusCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.path; }

class HttpGetStatus : public ::testing::TestWithParam<StatusCase> {
protected:
    FaultSite server;
};

TEST_P(HttpGetStatus, GivesStatusAndBodyOfAnyAnswer) {
    const StatusCase& c = GetParam();
    net::HttpResponse response = net::HttpGet(server.Url(c.path), generous);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body);
}

// The name becomes part of the test's name, so it must be unique and free of blanks and
// punctuation. 404 and 500 come back as ordinary responses, not as exceptions, and the redirect
// cases expect the status and body of the final page.
INSTANTIATE_TEST_SUITE_P(Answers, HttpGetStatus,
                         ::testing::Values(StatusCase{"Ok", "/ok", 200, "hello"},
                                           StatusCase{"NotFound", "/status/404", 404, "status 404"},
                                           StatusCase{"ServerError", "/status/500", 500, "status 500"},
                                           StatusCase{"Redirect", "/redirect?to=/ok", 200, "hello"},
                                           StatusCase{"RedirectWithBody", "/redirect-with-body", 200, "hello"},
                                           StatusCase{"BlankInName", "/echo/a b", 200, "/echo/a b"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpGet, ReadsABodyOfUnknownLengthToItsEnd) {
    FaultSite server;
    net::HttpResponse response = net::HttpGet(server.Url("/chunked/100000"), generous);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, nettest::MakeBody(100000));
}

TEST(HttpGet, ASlowButLiveAnswerIsNotCutOff) {
    FaultSite server;
    // 25 pieces 60 ms apart take longer than the receive limit in total, never between two pieces.
    net::HttpResponse response = net::HttpGet(server.Url("/drip/25/60"), net::Timeouts{5000, 5000, 5000, 1000});
    // 25 pieces of 100 bytes make 2500. The 24 gaps add up to about 1440 ms against a limit of
    // 1000 ms, so a limit counted from the start of the transfer would fail here.
    EXPECT_EQ(response.body, nettest::MakeBody(2500));
}

// Gives CURLE_OK when nothing is thrown, so an unexpected success shows up as a wrong code in the
// caller's comparison. Other exception types pass through and fail the test.
int CodeOfFailedGet(const std::string& url, const net::Timeouts& timeouts) {
    try {
        net::HttpGet(url, timeouts);
    } catch (const net::NetworkException& e) {
        EXPECT_FALSE(e.GetErrorMessage().empty());
        return e.GetCode();
    }
    return CURLE_OK;
}

TEST(HttpGet, ASilentServerRunsIntoTheReceiveTimeout) {
    FaultSite server;
    EXPECT_EQ(CodeOfFailedGet(server.Url("/silent"), {5000, 5000, 5000, 300}), CURLE_OPERATION_TIMEDOUT);
}

TEST(HttpGet, AServerThatStopsMidBodyRunsIntoTheReceiveTimeout) {
    FaultSite server;
    EXPECT_EQ(CodeOfFailedGet(server.Url("/silent-body"), {5000, 5000, 5000, 300}), CURLE_OPERATION_TIMEDOUT);
}

// Of the 100000 bytes announced only 50000 arrive. The short body must not be handed back as if it
// were complete.
TEST(HttpGet, ABodyCutShortIsAnError) {
    FaultSite server;
    EXPECT_EQ(CodeOfFailedGet(server.Url("/cut/100000"), generous), CURLE_PARTIAL_FILE);
}

TEST(HttpGet, NobodyListeningIsAConnectionError) {
    std::string url = "http://127.0.0.1:" + std::to_string(testsupport::TestSite::ClosedPort()) + "/ok";
    try {
        net::HttpGet(url, generous);
        FAIL() << "no exception";
    } catch (const net::NetworkException& e) {
        EXPECT_EQ(e.GetCode(), CURLE_COULDNT_CONNECT);
        // libcurl's description, with the detail it recorded for this transfer
        EXPECT_NE(e.GetErrorMessage().find(curl_easy_strerror(CURLE_COULDNT_CONNECT)), std::string::npos);
        EXPECT_NE(e.GetErrorMessage().find("127.0.0.1"), std::string::npos);
    }
}

// The protocols array of libcurl ends with a null pointer, which stops the loop.
bool LibraryReadsFileUrls() {
    for (const char* const* protocol = curl_version_info(CURLVERSION_NOW)->protocols; *protocol; ++protocol) {
        if (std::string(*protocol) == "file") return true;
    }
    return false;
}

// The scheme itself must be refused: a connection tried on a port where nobody listens would give
// CURLE_COULDNT_CONNECT instead.
TEST(HttpGet, OnlyTheWebIsReachable) {
    FaultSite server;
    for (const std::string& url : {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/x"),
                                   std::string("gopher://127.0.0.1/")})
        EXPECT_EQ(CodeOfFailedGet(url, generous), CURLE_UNSUPPORTED_PROTOCOL) << url;
    // A library built for the web alone (the Windows one) does not even parse a file: address it
    // is redirected to; either way nothing local is read.
    const std::string redirect = server.Url("/redirect?to=file:///etc/hostname");
    EXPECT_EQ(CodeOfFailedGet(redirect, generous),
              LibraryReadsFileUrls() ? CURLE_UNSUPPORTED_PROTOCOL : CURLE_URL_MALFORMAT)
        << redirect;
}

}  // namespace
