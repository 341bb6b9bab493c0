// Mirrors: the manifest from the first of the configured sites that gives an acceptable one,
// under the same trust rules for every site, and the order of the sites the items come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Ed25519.h"
#include "tests/support/TestSite.h"
#include "tests/updater/RunFixture.h"

using testsupport::DigestOf;
using testsupport::TestSite;

namespace {

std::string PublicKeyText(const crypto::Ed25519PrivateKey& key) {
    const auto bytes = key.PublicKey();
    return crypto::Base64Encode(bytes.data(), bytes.size());
}

std::string UtcText(std::time_t when) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&when));
    return text;
}

// Each site's copy of the one item differs, so the queued key tells whose manifest was taken.
std::string ItemBody(const TestSite& site) { return "the item as served on port " + std::to_string(site.Port()); }

class MirrorsTest : public ::testing::Test, protected testsupport::RunFixture {
public:
    // A signed manifest of the one item a.dat as `site` serves it; extraItems go after it.
    std::string ManifestFor(const TestSite& site, const std::string& rootAttributes,
                            const std::string& extraItems = "") const {
        const std::string body = ItemBody(site);
        return "<?xml version=\"1.0\"?>\n<manifest " + rootAttributes + "><velmora><item name=\"a.dat\" size=\"" +
               std::to_string(body.size()) + "\" key=\"" + DigestOf(body) + "\"/>" + extraItems +
               "</velmora></manifest>\n";
    }
    std::string SignatureOf(const std::string& manifest) const {
        const auto signature = m_key.Sign(manifest);
        return crypto::Base64Encode(signature.data(), signature.size()) + "\n";
    }
    // Serves the manifest with its signature, and the item.
    void Publish(TestSite& site, const std::string& manifest) { Publish(site, manifest, SignatureOf(manifest)); }
    void Publish(TestSite& site, const std::string& manifest, const std::string& signature) {
        site.Serve("/update.xml", manifest, "text/xml");
        site.Serve("/update.xml.sig", signature, "text/plain");
        site.Serve("/a.dat", ItemBody(site));
    }

    TestSite m_first, m_second, m_third;
    crypto::Ed25519PrivateKey m_key = crypto::Ed25519PrivateKey::Generate();

protected:
    MirrorsTest() {
        m_context.sessionOptions.receiveTimeoutMs = 5000;
        m_folder.Write("trust.ini", "[Manifest]\nSerial=100\n");
    }
    // The session's kept connections are closed before the sites stop, which would wait for them.
    ~MirrorsTest() override {
        m_run.reset();
        m_session.reset();
    }

    // site1, site2, ... in this order, and the key every manifest is held to.
    void Configure(const std::vector<std::string>& sites, bool withKey = true) {
        std::string ini = "[Download]\n";
        for (std::size_t i = 0; i < sites.size(); ++i) ini += "site" + std::to_string(i + 1) + "=" + sites[i] + "\n";
        if (withKey) ini += "[Security]\nPublicKey=" + PublicKeyText(m_key) + "\n";
        m_folder.WriteIni(ini);
        KeepLog();
    }

    int Check() { return TheRun().Check(TheRun().Settings().siteUrl + "update.xml"); }

    std::string QueuedKey() const {
        return m_queue.size() == 1 ? m_queue[0]->strKey : "(" + std::to_string(m_queue.size()) + " queued)";
    }
    static bool Asked(const TestSite& site, const std::string& path) {
        const auto requests = site.Requests();
        return std::find(requests.begin(), requests.end(), path) != requests.end();
    }
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }
};

// ---- what makes the first site passed over -------------------------------------------------

struct FirstSiteFault {
    const char* label;
    // Makes the first site (its address, when it returns one) serve what it should not.
    std::function<std::string(MirrorsTest&)> apply;
    const char* why;  // what the log gives as the reason
};
void PrintTo(const FirstSiteFault& f, std::ostream* out) { *out << f.label; }

std::string Served(MirrorsTest& test, const std::string& manifest) {
    test.Publish(test.m_first, manifest);
    return test.m_first.BaseUrl();
}

class PassedOverTest : public MirrorsTest, public ::testing::WithParamInterface<FirstSiteFault> {};

TEST_P(PassedOverTest, TheSecondSiteGivesTheManifestAndComesFirstForTheItems) {
    const std::string first = GetParam().apply(*this);
    const std::string second = m_second.BaseUrl();
    Configure({first, second});
    Publish(m_second, ManifestFor(m_second, "serial=\"100\""));

    ASSERT_EQ(Check(), 1) << LogText();
    EXPECT_EQ(QueuedKey(), DigestOf(ItemBody(m_second)));
    EXPECT_EQ(TheRun().FetchSites(), (std::vector<std::string>{second, first}));
    EXPECT_TRUE(Logged("manifest at " + first + "update.xml passed over: " + GetParam().why)) << LogText();
    EXPECT_TRUE(Logged("; trying " + second + "update.xml\n")) << LogText();
    EXPECT_TRUE(Logged("items are fetched from " + second + " first")) << LogText();
    EXPECT_FALSE(Logged("manifest refused")) << LogText();
    // Only the manifest decided on leaves its serial: a passed-over one, however new, does not.
    EXPECT_EQ(m_folder.Read("trust.ini"), "[Manifest]\nSerial=100\n");

    ASSERT_EQ(TheRun().Fetch(*m_queue[0]), UpdateRun::FetchResult::verified) << LogText();
    EXPECT_TRUE(Asked(m_second, "/a.dat"));
    EXPECT_FALSE(Asked(m_first, "/a.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PassedOverTest,
    ::testing::Values(
        FirstSiteFault{"Unreachable",
                       [](MirrorsTest&) { return "http://127.0.0.1:" + std::to_string(TestSite::ClosedPort()) + "/"; },
                       "the site could not be reached ("},
        FirstSiteFault{"NotFound",
                       [](MirrorsTest& t) {
                           t.m_first.ServeStatus("/update.xml", 404, "<html>not here</html>");
                           return t.m_first.BaseUrl();
                       },
                       "status 404"},
        FirstSiteFault{"FlippedByte",
                       [](MirrorsTest& t) {
                           std::string manifest = t.ManifestFor(t.m_first, "serial=\"100\"");
                           const std::string signature = t.SignatureOf(manifest);
                           manifest[manifest.find("a.dat")] = 'b';
                           t.Publish(t.m_first, manifest, signature);
                           return t.m_first.BaseUrl();
                       },
                       "the signature does not match the manifest with any configured key"},
        FirstSiteFault{"OtherKey",
                       [](MirrorsTest& t) {
                           const std::string manifest = t.ManifestFor(t.m_first, "serial=\"100\"");
                           const auto other = crypto::Ed25519PrivateKey::Generate().Sign(manifest);
                           t.Publish(t.m_first, manifest, crypto::Base64Encode(other.data(), other.size()));
                           return t.m_first.BaseUrl();
                       },
                       "the signature does not match the manifest with any configured key"},
        FirstSiteFault{"Unsigned",
                       [](MirrorsTest& t) {
                           Served(t, t.ManifestFor(t.m_first, "serial=\"100\""));
                           t.m_first.ServeStatus("/update.xml.sig", 404);
                           return t.m_first.BaseUrl();
                       },
                       "no signature (status 404)"},
        FirstSiteFault{"OlderSerial",
                       [](MirrorsTest& t) { return Served(t, t.ManifestFor(t.m_first, "serial=\"99\"")); },
                       "serial 99 is older than serial 100 accepted before"},
        FirstSiteFault{"Expired",
                       [](MirrorsTest& t) {
                           const std::string expired = UtcText(std::time(nullptr) - 60);
                           return Served(t, t.ManifestFor(t.m_first, "serial=\"101\" expires=\"" + expired + "\""));
                       },
                       "the manifest expired at "},
        FirstSiteFault{"NotWellFormed", [](MirrorsTest& t) { return Served(t, "<html><body>error page<br></body>"); },
                       "not well-formed XML"},
        FirstSiteFault{"MalformedItemWithANewerSerial",
                       [](MirrorsTest& t) {
                           return Served(t, t.ManifestFor(t.m_first, "serial=\"101\"",
                                                          "<item name=\"../outside.dat\" size=\"1\" key=\"k\"/>"));
                       },
                       "an item is malformed or its name is unsafe"}),
    [](const ::testing::TestParamInfo<FirstSiteFault>& info) { return std::string(info.param.label); });

// ---- which site wins, and when there is none -----------------------------------------------

TEST_F(MirrorsTest, AnAcceptableFirstSiteIsTakenAndNoMirrorIsAsked) {
    Configure({m_first.BaseUrl(), m_second.BaseUrl()});
    Publish(m_first, ManifestFor(m_first, "serial=\"104\""));
    Publish(m_second, ManifestFor(m_second, "serial=\"105\""));

    ASSERT_EQ(Check(), 1) << LogText();
    EXPECT_EQ(QueuedKey(), DigestOf(ItemBody(m_first)));
    EXPECT_EQ(TheRun().FetchSites(), (std::vector<std::string>{m_first.BaseUrl(), m_second.BaseUrl()}));
    EXPECT_TRUE(m_second.Requests().empty());
    EXPECT_FALSE(Logged("passed over")) << LogText();
    EXPECT_FALSE(Logged("fetched from")) << LogText();
    EXPECT_EQ(m_folder.Read("trust.ini"), "[Manifest]\nSerial=104\n");
}

TEST_F(MirrorsTest, SitesAreTriedInSettingsOrderAndTheOthersFollowTheOneTaken) {
    m_first.ServeStatus("/update.xml", 503);
    Publish(m_second, ManifestFor(m_second, "serial=\"100\""));
    Publish(m_third, ManifestFor(m_third, "serial=\"100\""));
    Configure({m_first.BaseUrl(), m_second.BaseUrl(), m_third.BaseUrl()});

    ASSERT_EQ(Check(), 1) << LogText();
    EXPECT_EQ(QueuedKey(), DigestOf(ItemBody(m_second)));
    EXPECT_EQ(TheRun().FetchSites(),
              (std::vector<std::string>{m_second.BaseUrl(), m_first.BaseUrl(), m_third.BaseUrl()}));
    EXPECT_TRUE(m_third.Requests().empty());
}

TEST_F(MirrorsTest, NoAcceptableSiteFailsTheCheckAsASingleSiteDoes) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(TestSite::ClosedPort()) + "/";
    std::string manifest = ManifestFor(m_second, "serial=\"100\"");
    const std::string signature = SignatureOf(manifest);
    manifest[manifest.find("a.dat")] = 'b';
    Publish(m_second, manifest, signature);  // the mirror is held to the same key
    Configure({closed, m_second.BaseUrl()});

    EXPECT_EQ(Check(), -1);
    EXPECT_TRUE(m_queue.empty());
    EXPECT_EQ(TheRun().FetchSites(), (std::vector<std::string>{closed, m_second.BaseUrl()}));
    EXPECT_TRUE(Logged("manifest at " + closed + "update.xml passed over: the site could not be reached")) << LogText();
    // The last site's refusal reads as it always did, then the end of the list.
    EXPECT_TRUE(Logged("manifest refused: the signature does not match the manifest with any configured key\n"))
        << LogText();
    EXPECT_TRUE(Logged("no update site gave an acceptable manifest")) << LogText();
    EXPECT_EQ(m_folder.Read("trust.ini"), "[Manifest]\nSerial=100\n");
}

TEST_F(MirrorsTest, AnUnreachableLastSiteIsTheCheckFailureOfOld) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(TestSite::ClosedPort()) + "/";
    m_first.ServeStatus("/update.xml", 404);
    Configure({m_first.BaseUrl(), closed});

    EXPECT_EQ(Check(), -1);
    EXPECT_TRUE(Logged("passed over: status 404; trying " + closed + "update.xml")) << LogText();
    EXPECT_TRUE(Logged("manifest check failed: ")) << LogText();
}

TEST_F(MirrorsTest, ASingleSiteLogsNoMirrorLines) {
    m_first.ServeStatus("/update.xml", 404);
    Configure({m_first.BaseUrl()});

    EXPECT_EQ(Check(), -1);
    EXPECT_TRUE(Logged("manifest refused: status 404")) << LogText();
    EXPECT_FALSE(Logged("passed over")) << LogText();
    EXPECT_FALSE(Logged("no update site")) << LogText();
}

// An installed file that cannot be read is this machine's failure: no mirror would change it.
TEST_F(MirrorsTest, ALocalFailureIsNotPassedOver) {
    std::filesystem::create_directories(m_folder.Path() + "a.dat");
    Configure({m_first.BaseUrl(), m_second.BaseUrl()});
    Publish(m_first, ManifestFor(m_first, "serial=\"100\""));
    Publish(m_second, ManifestFor(m_second, "serial=\"100\""));

    EXPECT_EQ(Check(), -1);
    EXPECT_TRUE(m_second.Requests().empty());
    EXPECT_TRUE(Logged("manifest check failed: ")) << LogText();
}

// Without a key neither signature nor serial is asked of any site; what fails every manifest
// still passes a site over.
TEST_F(MirrorsTest, WithoutAKeyOnlyWhatFailsAnyManifestPassesASiteOver) {
    Configure({m_first.BaseUrl(), m_second.BaseUrl(), m_third.BaseUrl()}, false);
    m_first.Serve("/update.xml", "<html>error page</html", "text/xml");
    m_second.Serve("/update.xml", ManifestFor(m_second, "serial=\"3\""), "text/xml");  // older, unsigned: no matter
    m_third.Serve("/update.xml", ManifestFor(m_third, ""), "text/xml");

    ASSERT_EQ(Check(), 1) << LogText();
    EXPECT_EQ(QueuedKey(), DigestOf(ItemBody(m_second)));
    EXPECT_TRUE(Logged("passed over: not well-formed XML")) << LogText();
    EXPECT_FALSE(Asked(m_second, "/update.xml.sig"));
}

// A check at an address that is not the first site's checks that address alone.
TEST_F(MirrorsTest, AnotherAddressIsCheckedAlone) {
    m_first.ServeStatus("/update.xml", 404);
    Publish(m_second, ManifestFor(m_second, "serial=\"100\""));
    Configure({m_second.BaseUrl(), m_first.BaseUrl()});

    EXPECT_EQ(TheRun().Check(m_first.BaseUrl() + "update.xml"), -1);
    EXPECT_FALSE(Asked(m_second, "/update.xml"));
}

}  // namespace
