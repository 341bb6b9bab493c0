// Asking for the rest of a body (Range guarded by If-Range), reading what the reply says it
// sent, and the platform-neutral cause of a failure.
#include "FaultSite.h"
#include "RangeItem.h"

#include "platform/net/ByteRange.h"
#include "platform/net/NetworkException.h"
#include "platform/net/Session.h"
#include "tests/support/TestSite.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using testsupport::RangeItem;

constexpr unsigned downloadFlags = net::flagTransferAscii | net::flagNoCacheWrite;

// Ends when Read gives 0; an exception from Read passes to the caller, which is how CauseOf gets
// to see failures in the middle of a body.
std::string ReadAll(net::HttpFile& file) {
    std::string body;
    char block[8192];
    while (unsigned n = file.Read(block, sizeof block)) body.append(block, n);
    return body;
}

// 1500 ms keeps the wait on the silent body short.
net::SessionOptions ShortLimits() {
    net::SessionOptions options;
    options.connectTimeoutMs = 5000;
    options.receiveTimeoutMs = 1500;
    return options;
}

// The order of the members matters: they are destroyed in reverse, so the session goes first, then
// the site, then the item that the site's threads call through the route. The route is added in
// the constructor's body, when all members exist.
class SessionRangeTest : public ::testing::Test {
protected:
    SessionRangeTest() {
        site.Route("/item", [this](const httplib::Request& request, httplib::Response& response) {
            item.Handle(request, response);
        });
    }

    std::unique_ptr<net::HttpFile> Open(const net::RangeRequest& range) {
        return session.OpenUrl(site.BaseUrl() + "item", 1, downloadFlags, range);
    }

    const std::string body = nettest::MakeBody(300000);
    RangeItem item{body, "\"v1\"", "Wed, 01 Jan 2025 10:00:00 GMT"};
    testsupport::TestSite site;
    net::Session session{"QuillarnTest", ShortLimits()};
};

// Runs once with the ETag and once with the date, since either may stand in If-Range. Starting at
// 123457 of 300000 bytes, the reply must say bytes 123457-299999/300000 and carry 176543 bytes.
TEST_F(SessionRangeTest, TheRestArrivesWithItsContentRangeWhileTheValidatorHolds) {
    for (const std::string validator : {"\"v1\"", "Wed, 01 Jan 2025 10:00:00 GMT"}) {
        item.ResetCounters();
        auto file = Open({123457, validator});
        EXPECT_EQ(file->StatusCode(), 206);
        const auto range = file->GetContentRange();
        // Stops the test here when there is no range, because the lines below dereference it.
        ASSERT_TRUE(range.has_value()) << validator;
        EXPECT_EQ(range->first, 123457u);
        EXPECT_EQ(range->last, body.size() - 1);
        EXPECT_EQ(range->completeLength, body.size());
        // The content length counts the part that was sent; the size of the whole item is in
        // completeLength.
        EXPECT_EQ(file->ContentLength(), body.size() - 123457);
        EXPECT_EQ(ReadAll(*file), body.substr(123457));
        ASSERT_EQ(item.Requests().size(), 1u);
        EXPECT_EQ(item.Requests()[0].range, "bytes=123457-");
        EXPECT_EQ(item.Requests()[0].ifRange, validator);
    }
}

// The item now has the tag "v2", so If-Range with "v1" no longer matches and the server starts at
// byte 0 with status 200. A caller that appended this reply at offset 1000 would mix two versions,
// so the status has to be looked at first.
TEST_F(SessionRangeTest, AChangedItemComesWholeWithItsNewValidators) {
    const std::string changed = nettest::MakeBody(200000, 7);
    item.Replace(changed, "\"v2\"", "Thu, 02 Jan 2025 10:00:00 GMT");
    auto file = Open({1000, "\"v1\""});
    EXPECT_EQ(file->StatusCode(), 200);
    EXPECT_FALSE(file->GetContentRange().has_value());
    EXPECT_EQ(file->ETag(), "\"v2\"");
    EXPECT_EQ(file->LastModified(), "Thu, 02 Jan 2025 10:00:00 GMT");
    EXPECT_EQ(ReadAll(*file), changed);
}

// A start of 0 must behave like the call without a range: neither header is sent, even though a
// validator is given. The counters are reset for each pass so that the single recorded request
// belongs to it.
TEST_F(SessionRangeTest, ARequestWithoutARangeAsksForNoneAndTheValidatorsAreRead) {
    for (bool viaRange : {false, true}) {
        item.ResetCounters();
        auto file = viaRange ? Open({0, "\"v1\""}) : session.OpenUrl(site.BaseUrl() + "item", 1, downloadFlags);
        EXPECT_EQ(file->StatusCode(), 200);
        EXPECT_EQ(file->ETag(), "\"v1\"");
        EXPECT_EQ(file->LastModified(), "Wed, 01 Jan 2025 10:00:00 GMT");
        EXPECT_EQ(ReadAll(*file), body);
        ASSERT_EQ(item.Requests().size(), 1u);
        EXPECT_EQ(item.Requests()[0].range, "");
        EXPECT_EQ(item.Requests()[0].ifRange, "");
    }
}

// Handle leaves out the header of an empty validator, so the file has to give empty strings for
// headers that never came. "v1" matches nothing any more, hence the 200.
TEST_F(SessionRangeTest, AReplyWithoutValidatorsGivesEmptyOnes) {
    item.Replace(body, "", "");
    auto file = Open({10, "\"v1\""});
    EXPECT_EQ(file->ETag(), "");
    EXPECT_EQ(file->LastModified(), "");
    EXPECT_EQ(file->StatusCode(), 200);
}

TEST_F(SessionRangeTest, TheKeptConnectionCarriesNoRangeIntoTheNextRequest) {
    auto part = Open({5000, "\"v1\""});
    EXPECT_EQ(ReadAll(*part), body.substr(5000));
    // Destroying the file gives its connection back before the next request. A Range or If-Range
    // setting that stayed with the connection would show up in the second recorded request.
    part.reset();
    auto whole = session.OpenUrl(site.BaseUrl() + "item", 1, downloadFlags);
    EXPECT_EQ(whole->StatusCode(), 200);
    EXPECT_EQ(ReadAll(*whole), body);
    EXPECT_EQ(item.Requests().back().range, "");
    EXPECT_EQ(item.Requests().back().ifRange, "");
}

// An expected nullopt means that Parse must refuse the text.
struct RangeText {
    const char* text;
    std::optional<net::ContentRange> expected;
};

TEST(ContentRangeTest, ReadsWhatServersWriteAndRefusesTheRest) {
    using net::ContentRange;
    const std::vector<RangeText> cases = {
        {"bytes 100-199/1000", ContentRange{100, 199, 1000}},
        {"bytes 0-0/1", ContentRange{0, 0, 1}},
        {"  bytes 5-9/*\r\n", ContentRange{5, 9, std::nullopt}},
        {"bytes 4294967296-8589934591/8589934592", ContentRange{4294967296u, 8589934591u, 8589934592u}},
        {"bytes */1000", std::nullopt},
        {"bytes 200-100/1000", std::nullopt},
        {"bytes 100-199/199", std::nullopt},
        {"bytes 100-/1000", std::nullopt},
        {"bytes -5-9/10", std::nullopt},
        {"bytes +5-9/10", std::nullopt},
        {"items 5-9/10", std::nullopt},
        {"bytes 5-9/10x", std::nullopt},
        {"bytes 5-9", std::nullopt},
        {"bytes 99999999999999999999-1/2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = ContentRange::Parse(c.text);
        // Both sides must agree on having a value before either is dereferenced; refused texts
        // then have nothing more to compare.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (!got) continue;
        EXPECT_EQ(got->first, c.expected->first) << c.text;
        EXPECT_EQ(got->last, c.expected->last) << c.text;
        EXPECT_EQ(got->completeLength, c.expected->completeLength) << c.text;
    }
}

// ---- causes ---------------------------------------------------------------------------------

using Cause = net::NetworkException::Cause;

// nullopt means that nothing was thrown, which keeps a success apart from Cause::other.
std::optional<Cause> CauseOf(const std::function<void()>& failing) {
    try {
        failing();
    } catch (const net::NetworkException& e) {
        EXPECT_FALSE(e.GetErrorMessage().empty());
        return e.GetCause();
    }
    return std::nullopt;
}

// Builds the exceptions directly, without a network. Several codes share one cause, such as host
// and proxy names that do not resolve. A failed TLS connect is expected as other, because that
// code alone does not say that the certificate was at fault.
TEST(NetworkCauseTest, EveryLibraryCodeBehindACommonCauseNamesIt) {
    const std::vector<std::pair<CURLcode, Cause>> cases = {
        {CURLE_COULDNT_CONNECT, Cause::cannotConnect},
        {CURLE_COULDNT_RESOLVE_HOST, Cause::nameNotFound},
        {CURLE_COULDNT_RESOLVE_PROXY, Cause::nameNotFound},
        {CURLE_OPERATION_TIMEDOUT, Cause::timedOut},
        {CURLE_RECV_ERROR, Cause::connectionReset},
        {CURLE_SEND_ERROR, Cause::connectionReset},
        {CURLE_PEER_FAILED_VERIFICATION, Cause::certificate},
        {CURLE_SSL_CACERT_BADFILE, Cause::certificate},
        {CURLE_SSL_ISSUER_ERROR, Cause::certificate},
        {CURLE_PARTIAL_FILE, Cause::partialBody},
        {CURLE_ABORTED_BY_CALLBACK, Cause::aborted},
        {CURLE_SSL_CONNECT_ERROR, Cause::other},
        {CURLE_WRITE_ERROR, Cause::other},
    };
    for (const auto& [code, cause] : cases) {
        const net::NetworkException error(code, "text");
        EXPECT_EQ(error.GetCause(), cause) << curl_easy_strerror(code);
        EXPECT_EQ(error.GetCode(), code);
    }
}

TEST(NetworkCauseTest, RealFailuresNameTheirCause) {
    nettest::FaultSite server;
    net::Session session{"QuillarnTest", ShortLimits()};
    // Reads to the end because the cut and the silent body send their headers first, so the open
    // can succeed and the failure comes only from Read.
    auto readAll = [&](const std::string& url) {
        auto file = session.OpenUrl(url, 1, downloadFlags);
        ReadAll(*file);
    };
    EXPECT_EQ(
        CauseOf([&] { readAll("http://127.0.0.1:" + std::to_string(testsupport::TestSite::ClosedPort()) + "/"); }),
        Cause::cannotConnect);
    // Names under .invalid are reserved and never resolve.
    EXPECT_EQ(CauseOf([&] { readAll("http://quillarn-nowhere.invalid/"); }), Cause::nameNotFound);
    EXPECT_EQ(CauseOf([&] { readAll(server.Url("/cut/100000")); }), Cause::partialBody);
    EXPECT_EQ(CauseOf([&] { readAll(server.Url("/silent-body")); }), Cause::timedOut);
    // The counterpart to the failures above: the same helper gives nullopt when the transfer
    // succeeds.
    EXPECT_EQ(CauseOf([&] { readAll(server.Url("/body/30000")); }), std::nullopt);

    // File names are appended directly, so the directory must end with a separator.
    const std::string certs = QUILLARN_TEST_CERT_DIR;
    // Both certificates must be refused even though an extra authority is given.
    for (const char* certificate : {"untrusted-server", "wronghost-server"}) {
        testsupport::TestSite tls(certs + certificate + ".pem", certs + certificate + ".key");
        net::SessionOptions options = ShortLimits();
        options.extraCaFile = certs + "ca.pem";
        net::Session checked{"QuillarnTest", options};
        // The certificate is checked during the handshake, before any answer, so the open itself
        // must throw and no read is needed.
        EXPECT_EQ(CauseOf([&] { checked.OpenUrl(tls.BaseUrl(), 1, downloadFlags); }), Cause::certificate)
            << certificate;
    }
    // The same authority file makes the server it signed trusted, on every TLS back end. By its
    // host name: Windows' Schannel (in this libcurl) matches no IP address in a certificate.
    {
        testsupport::TestSite trusted(certs + "server.pem", certs + "server.key");
        trusted.Serve("/item", "signed by the extra authority");
        net::SessionOptions options = ShortLimits();
        options.extraCaFile = certs + "ca.pem";
        net::Session checked{"QuillarnTest", options};
        std::string url = trusted.BaseUrl() + "item";
        url.replace(url.find("127.0.0.1"), 9, "localhost");
        auto file = checked.OpenUrl(url, 1, downloadFlags);
        EXPECT_EQ(ReadAll(*file), "signed by the extra authority");
    }
    // An authority file that cannot be read must fail the open with the certificate cause instead
    // of being passed over.
    net::SessionOptions unreadable = ShortLimits();
    unreadable.extraCaFile = certs + "no-such-authority.pem";
    testsupport::TestSite tls(certs + "server.pem", certs + "server.key");
    net::Session badAuthority{"QuillarnTest", unreadable};
    EXPECT_EQ(CauseOf([&] { badAuthority.OpenUrl(tls.BaseUrl(), 1, downloadFlags); }), Cause::certificate);

    // Comes last because an aborted session refuses every later open, and the checks above share
    // this one.
    session.Abort();
    EXPECT_EQ(CauseOf([&] { readAll(server.Url("/ok")); }), Cause::aborted);
}

}  // namespace
