// The build's test certificates and the test site over HTTPS: a client that trusts the test
// authority reaches the site under both of its names, and every certificate meant to fail
// fails the standard checks.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "tests/support/TestSite.h"

namespace {

using testsupport::TestSite;

const std::string kCerts = QUILLARN_TEST_CERT_DIR;

// One GET through a client that trusts only `authority` and checks the host name.
httplib::Result Fetch(const std::string& host, int port, const std::string& authority, const std::string& path) {
    httplib::SSLClient client(host, port);
    client.set_ca_cert_path((kCerts + authority).c_str());
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(10);
    return client.Get(path.c_str());
}

TEST(TestCertificates, TrustedServerIsReachedUnderItsAddressAndName) {
    TestSite site(kCerts + "server.pem", kCerts + "server.key");
    site.Serve("/update.xml", "<manifest/>");
    EXPECT_EQ(site.BaseUrl(), "https://127.0.0.1:" + std::to_string(site.Port()) + "/");
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        auto result = Fetch(host, site.Port(), "ca.pem", "/update.xml");
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body, "<manifest/>");
    }
}

TEST(TestCertificates, UnknownAuthorityAndWrongHostAreRefused) {
    for (const std::string server : {"untrusted-server", "wronghost-server"}) {
        SCOPED_TRACE(server);
        TestSite site(kCerts + server + ".pem", kCerts + server + ".key");
        site.Serve("/update.xml", "<manifest/>");
        auto result = Fetch("127.0.0.1", site.Port(), "ca.pem", "/update.xml");
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error(), httplib::Error::SSLServerVerification);
    }
}

TEST(TestCertificates, UntrustedServerIsSignedByTheOtherAuthority) {
    TestSite site(kCerts + "untrusted-server.pem", kCerts + "untrusted-server.key");
    site.Serve("/x", "x");
    auto result = Fetch("127.0.0.1", site.Port(), "other-ca.pem", "/x");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->body, "x");
}

TEST(TestCertificates, SiteRefusesAKeyThatIsNotACertificatesKey) {
    EXPECT_THROW(TestSite(kCerts + "server.pem", kCerts + "ca.key"), std::runtime_error);
}

TEST(TestCertificates, PlainSiteStaysHttp) {
    TestSite site;
    site.Serve("/x", "x");
    EXPECT_EQ(site.BaseUrl().rfind("http://", 0), 0u);
    httplib::Client client("127.0.0.1", site.Port());
    auto result = client.Get("/x");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "x");
}

}  // namespace
