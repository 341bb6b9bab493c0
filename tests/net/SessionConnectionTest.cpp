// A session keeps its connection between requests; every way a request can end must leave the
// next one of the same session correct.
#include "tests/support/TestSite.h"

#include "platform/net/NetworkException.h"
#include "platform/net/Session.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using testsupport::MakeBody;

constexpr unsigned downloadFlags = 0x04000001;
constexpr unsigned blockSize = 8192;

net::SessionOptions Options(int receiveTimeoutMs) {
    net::SessionOptions options;
    options.connectTimeoutMs = 5000;
    options.receiveTimeoutMs = receiveTimeoutMs;
    return options;
}

// Read gives 0 at the end of the body. A failure leaves as an exception, so a partial body is
// never returned as a whole one.
std::string ReadAll(net::HttpFile& file) {
    std::string body;
    std::vector<char> block(blockSize);
    while (unsigned n = file.Read(block.data(), blockSize)) body.append(block.data(), n);
    return body;
}

// The shared test site answering /port with the client's port, so a test can tell which
// connection carried a request; /body/<n> and /silent-body as on the fault site.
class ConnectionSite : public testsupport::TestSite {
public:
    explicit ConnectionSite(Connections connections = Connections::kept) : TestSite(connections) {
        // The client's port stands for the TCP connection: two requests that see the same port
        // from one session came over the same connection.
        Route("/port", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        // The 7 must match the second argument of MakeBody in the tests' expectations, or the
        // bytes differ.
        RoutePrefix("/body/", [](const httplib::Request&, const std::string& size, httplib::Response& res) {
            res.set_content(MakeBody(std::stoul(size), 7), "application/octet-stream");
        });
        ServeSilentBody("/silent-body", 1000);
    }
};

// The session is declared after the server and so destroyed first, while the server is still
// running.
class SessionConnectionTest : public ::testing::Test {
protected:
    // The file is a temporary that lives until ReadAll has drained it and is destroyed before Get
    // returns, so the connection is free for the next request.
    std::string Get(const std::string& path) { return ReadAll(*session.OpenUrl(server.Url(path), 1, downloadFlags)); }

    ConnectionSite server;
    net::Session session{"QuillarnTest", Options(5000)};
};

TEST_F(SessionConnectionTest, RequestsOneAfterAnotherShareOneConnection) {
    const std::string first = Get("/port");
    // 20000 bytes need at least three reads of 8192, so reuse is also checked after a body that
    // takes several blocks.
    EXPECT_EQ(Get("/body/20000"), MakeBody(20000, 7));
    EXPECT_EQ(Get("/port"), first);
    EXPECT_EQ(Get("/port"), first);
}

// Both sessions are alive during the comparison, so the ports differ whichever side is evaluated
// first.
TEST_F(SessionConnectionTest, SessionsDoNotShareConnections) {
    net::Session other("QuillarnTest", Options(5000));
    EXPECT_NE(ReadAll(*other.OpenUrl(server.Url("/port"), 1, downloadFlags)), Get("/port"));
}

TEST_F(SessionConnectionTest, ABodyLeftHalfReadDoesNotSpillIntoTheNextAnswer) {
    // Larger than what libcurl holds before it pauses the transfer.
    auto file = session.OpenUrl(server.Url("/body/3000000"), 1, downloadFlags);
    std::vector<char> block(blockSize);
    // At most 8192 of the 3000000 bytes are taken, so most of the body is still outstanding when
    // the file is closed.
    ASSERT_GT(file->Read(block.data(), blockSize), 0u);
    file->Close();
    // Leftover bytes of the abandoned body would appear here as a wrong length or wrong content.
    EXPECT_EQ(Get("/body/5000"), MakeBody(5000, 7));
    EXPECT_EQ(Get("/body/300000"), MakeBody(300000, 7));
}

// The second file is opened and drained while the first is unread, so the two transfers cannot
// share state. The last request checks that the session still works after both.
TEST_F(SessionConnectionTest, TwoFilesOpenAtOnceEachReadTheirOwnBody) {
    auto a = session.OpenUrl(server.Url("/body/400000"), 1, downloadFlags);
    auto b = session.OpenUrl(server.Url("/body/300"), 1, downloadFlags);
    EXPECT_EQ(ReadAll(*b), MakeBody(300, 7));
    EXPECT_EQ(ReadAll(*a), MakeBody(400000, 7));
    EXPECT_EQ(Get("/body/10"), MakeBody(10, 7));
}

TEST_F(SessionConnectionTest, AFileOutlivesItsSession) {
    std::unique_ptr<net::HttpFile> file;
    {
        net::Session shortLived("QuillarnTest", Options(5000));
        // Leaves a connection behind in the session, so the file opened next can be one that runs
        // on a reused connection when its session goes away.
        ReadAll(*shortLived.OpenUrl(server.Url("/port"), 1, downloadFlags));
        file = shortLived.OpenUrl(server.Url("/body/200000"), 1, downloadFlags);
    }
    EXPECT_EQ(ReadAll(*file), MakeBody(200000, 7));
}

// The first request sets up the connection; the 500 ms limit must then apply to the silent body on
// the second one as well.
TEST_F(SessionConnectionTest, AReusedConnectionKeepsTheReceiveTimeOut) {
    net::Session impatient("QuillarnTest", Options(500));
    ReadAll(*impatient.OpenUrl(server.Url("/port"), 1, downloadFlags));
    auto file = impatient.OpenUrl(server.Url("/silent-body"), 1, downloadFlags);
    char block[blockSize];
    try {
        file->Read(block, blockSize);
        FAIL() << "no time-out";
    } catch (const net::NetworkException& e) {
        EXPECT_EQ(e.GetCode(), CURLE_OPERATION_TIMEDOUT);
    }
    file->Close();
    // The timed-out answer still owes its 1000 bytes, so this request succeeds only if that
    // connection is not used again.
    EXPECT_EQ(ReadAll(*impatient.OpenUrl(server.Url("/body/100"), 1, downloadFlags)), MakeBody(100, 7));
}

TEST_F(SessionConnectionTest, AbortWakesAReadOnAReusedConnection) {
    net::Session patient("QuillarnTest", Options(600000));
    ReadAll(*patient.OpenUrl(server.Url("/port"), 1, downloadFlags));
    auto file = patient.OpenUrl(server.Url("/silent-body"), 1, downloadFlags);
    // Stays CURLE_OK if Read returns normally, which fails the check after the join.
    int code = CURLE_OK;
    std::thread reader([&] {
        char block[blockSize];
        try {
            file->Read(block, blockSize);
        } catch (const net::NetworkException& e) {
            code = e.GetCode();
        }
    });
    server.WaitForSilentRequest();
    patient.Abort();
    reader.join();
    EXPECT_EQ(code, CURLE_ABORTED_BY_CALLBACK);
}

// From the second request on, the connection of the previous one has been closed by the server, so
// the session has to connect anew without reporting an error. 70000 bytes span several blocks; 100
// and 5 fit into one.
TEST(SessionConnection, AServerThatClosesEveryConnectionStillAnswersEachRequest) {
    ConnectionSite closing(ConnectionSite::Connections::closedAfterEachAnswer);
    net::Session session("QuillarnTest", Options(5000));
    for (std::size_t size : {100u, 70000u, 5u}) {
        auto file = session.OpenUrl(closing.Url("/body/" + std::to_string(size)), 1, downloadFlags);
        EXPECT_EQ(ReadAll(*file), MakeBody(size, 7));
    }
}

}  // namespace
