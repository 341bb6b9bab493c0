/*
 * Opens URLs of a local HTTP server through net::Session and checks the status, the announced
 * length and the bytes that come back. Whole bodies are read in blocks until a read returns 0 and
 * compared with MakeBody, which computes the expected bytes on the test's side. Time-outs and cut
 * connections must surface as NetworkException carrying the libcurl code, and tests that need
 * shorter limits build a Session of their own.
 */
#include "FaultSite.h"

#include "platform/net/NetworkException.h"
#include "platform/net/Session.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

net::SessionOptions TimeLimits(int connectMs, int receiveMs) {
    net::SessionOptions options;
    options.connectTimeoutMs = connectMs;
    options.receiveTimeoutMs = receiveMs;
    return options;
}

using nettest::FaultSite;
using nettest::MakeBody;

constexpr unsigned downloadFlags = net::flagTransferAscii | net::flagNoCacheWrite;  // 0x04000001
constexpr unsigned blockSize = 8192;

class SessionTest : public ::testing::Test {
protected:
    std::unique_ptr<net::HttpFile> Open(const std::string& path) {
        return session.OpenUrl(server.Url(path), 1, downloadFlags);
    }

    // Reads the body in blocks as a download does; every read gives at least one byte until the end.
    static std::string ReadAll(net::HttpFile& file) {
        std::string body;
        std::vector<char> block(blockSize);
        // A read of 0 ends the loop, so a 0 given too early shows up as a body that is too short.
        while (unsigned n = file.Read(block.data(), blockSize)) {
            EXPECT_LE(n, blockSize);
            body.append(block.data(), n);
        }
        EXPECT_EQ(file.Read(block.data(), blockSize), 0u) << "the end stays the end";
        return body;
    }

    // Declared before the session, so it is destroyed after it and outlives whatever the session
    // still holds open.
    FaultSite server;
    net::Session session{"QuillarnTest", TimeLimits(5000, 5000)};
};

TEST(SessionFlags, HaveTheirClassicValues) { EXPECT_EQ(downloadFlags, 0x04000001u); }

TEST_F(SessionTest, ALargeBodyArrivesByteExactInBlocks) {
    auto file = Open("/body/3000000");
    EXPECT_EQ(file->StatusCode(), 200);
    EXPECT_EQ(file->ContentLength(), 3000000u);
    EXPECT_EQ(ReadAll(*file), MakeBody(3000000));
}

TEST_F(SessionTest, ABodyWithoutLengthHasNoContentLengthAndReadsToItsEnd) {
    auto file = Open("/chunked/50000");
    // An unknown length is nullopt, distinct from the 0 that an empty body announces.
    EXPECT_EQ(file->ContentLength(), std::nullopt);
    EXPECT_EQ(ReadAll(*file), MakeBody(50000));
}

TEST_F(SessionTest, AnErrorPageIsOpenedLikeAnyBody) {
    auto file = Open("/status/404");
    EXPECT_EQ(file->StatusCode(), 404);
    EXPECT_EQ(file->ContentLength(), 10u);
    EXPECT_EQ(ReadAll(*file), "status 404");
}

TEST_F(SessionTest, OnlyTheFinalAnswerOfARedirectIsSeen) {
    auto file = Open("/redirect-with-body");
    EXPECT_EQ(file->StatusCode(), 200);
    // 5 is the length of "hello"; a length or bytes taken from the redirect's own body would fail
    // here.
    EXPECT_EQ(file->ContentLength(), 5u);
    EXPECT_EQ(ReadAll(*file), "hello");
}

TEST_F(SessionTest, AnEmptyBodyEndsAtOnce) {
    auto file = Open("/body/0");
    EXPECT_EQ(file->ContentLength(), 0u);
    EXPECT_EQ(ReadAll(*file), "");
}

TEST_F(SessionTest, ASlowDripArrivesWhole) {
    net::Session patient("QuillarnTest", TimeLimits(5000, 2000));
    // Twenty pieces of 100 bytes, 20 ms apart, take about 0.4 seconds, well under the 2000 ms
    // receive limit.
    auto file = patient.OpenUrl(server.Url("/drip/20/20"), 1, downloadFlags);
    EXPECT_EQ(ReadAll(*file), MakeBody(2000));
}

TEST_F(SessionTest, AConnectionClosedMidBodyFailsAfterTheBytesThatCame) {
    auto file = Open("/cut/100000");
    std::string received;
    std::vector<char> block(blockSize);
    try {
        while (unsigned n = file->Read(block.data(), blockSize)) received.append(block.data(), n);
        FAIL() << "the short body was taken for a whole one";
    } catch (const net::NetworkException& e) {
        EXPECT_EQ(e.GetCode(), CURLE_PARTIAL_FILE);
    }
    // How much arrives before the failure is not fixed, so the bytes are compared with a prefix of
    // the same length.
    EXPECT_EQ(received, MakeBody(100000).substr(0, received.size()));
    EXPECT_LT(received.size(), 100000u);
}

TEST_F(SessionTest, ASilentServerFailsTheReadWithATimeout) {
    // Long enough for the headers to come even on a loaded machine.
    net::Session impatient("QuillarnTest", TimeLimits(5000, 1000));
    // Opening stands outside the try block: the headers do come, and only the read may time out.
    auto file = impatient.OpenUrl(server.Url("/silent-body"), 1, downloadFlags);
    EXPECT_EQ(file->ContentLength(), 1000u);
    char block[blockSize];
    try {
        file->Read(block, blockSize);
        FAIL() << "no time-out";
    } catch (const net::NetworkException& e) {
        EXPECT_EQ(e.GetCode(), CURLE_OPERATION_TIMEDOUT);
    }
}

TEST_F(SessionTest, ASilentServerFailsTheOpenWithATimeout) {
    // No headers are expected here, so a short limit costs nothing and keeps the test quick.
    net::Session impatient("QuillarnTest", TimeLimits(5000, 300));
    try {
        impatient.OpenUrl(server.Url("/silent"), 1, downloadFlags);
        FAIL() << "no time-out";
    } catch (const net::NetworkException& e) {
        EXPECT_EQ(e.GetCode(), CURLE_OPERATION_TIMEDOUT);
    }
}

TEST_F(SessionTest, OpenFailuresAreNetworkExceptions) {
    std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::TestSite::ClosedPort()) + "/ok";
    // A refused connection, a scheme other than HTTP and a redirect that leaves HTTP must each
    // fail in OpenUrl itself.
    for (const std::string& url : {closed, std::string("file:///etc/hostname"), server.Url("/redirect?to=ftp://x/")})
        EXPECT_THROW(session.OpenUrl(url, 1, downloadFlags), net::NetworkException) << url;
}

TEST_F(SessionTest, ReadingAClosedFileThrows) {
    auto file = Open("/ok");
    file->Close();
    // Closing twice must do no harm.
    file->Close();
    char block[16];
    EXPECT_THROW(file->Read(block, sizeof block), net::NetworkException);
    EXPECT_EQ(file->ContentLength(), std::nullopt);
}

TEST_F(SessionTest, ClosingBeforeTheEndLeavesTheSessionUsable) {
    auto first = Open("/body/1000000");
    char block[100];
    ASSERT_GT(first->Read(block, sizeof block), 0u);
    // Drops the file with nearly all of its 1000000 bytes unread; the next open must see only its
    // own answer.
    first.reset();
    auto second = Open("/ok");
    EXPECT_EQ(ReadAll(*second), "hello");
}

}  // namespace
