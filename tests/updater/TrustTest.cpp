// Trusted updates: signed manifests, serials and expiry dates, SHA-256 per item, and
// sites over HTTPS with their certificates checked.
#include <ctime>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Ed25519.h"
#include "platform/crypto/Sha256.h"
#include "platform/ui/WindowApi.h"
#include "tests/updater/UpdateRunFixture.h"
#include "updater/trust/ManifestTrust.h"

using testsupport::UpdateRunTest;

namespace {

// Gives the public key in the form the PublicKey setting takes: an Ed25519 key is 32 bytes, so 44
// characters of base64. The log check of the two-key test searches for this same text.
std::string PublicKeyText(const crypto::Ed25519PrivateKey& key) {
    const auto bytes = key.PublicKey();
    return crypto::Base64Encode(bytes.data(), bytes.size());
}

// Signs the exact bytes of the body, so a manifest edited afterwards needs a new call. The 64
// signature bytes become 88 base64 characters; the newline after them makes the text end as a text
// file would, and the checker has to accept it.
std::string SignatureText(const crypto::Ed25519PrivateKey& key, const std::string& body) {
    const auto signature = key.Sign(body);
    return crypto::Base64Encode(signature.data(), signature.size()) + "\n";
}

// Hex digest as the manifest's sha256 attribute carries it. Tests also search a manifest for this
// text, so it must come out the same for the same bytes.
std::string Sha256Of(const std::string& body) {
    crypto::Sha256 sha;
    sha.Update(body.data(), body.size());
    return sha.FinishHex();
}

// Formats in UTC whatever the machine's time zone, in the form ParseUtcTime accepts: 1797444000
// gives "2026-12-16T18:00:00Z". That is 20 characters and the terminator, well within the buffer.
std::string UtcText(std::time_t when) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&when));
    return text;
}

// ---- the rules, without a site --------------------------------------------------------------

TEST(ManifestTrustRules, UtcTimesOfTheOneFormOnly) {
    // An empty optional stands for text that must be refused, which keeps it apart from the valid
    // time 0 in the first row. The fourth row shows that blanks around the text are ignored, and
    // that 2147483648, one more than a signed 32-bit number holds, is not cut off.
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2000-02-29T12:00:00Z", 951825600},
        {"2026-12-16T18:00:00Z", 1797444000},
        {" 2038-01-19T03:14:08Z ", 2147483648},
        {"2001-02-29T00:00:00Z", std::nullopt},  // not a leap year
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-12-16 18:00:00Z", std::nullopt},
        {"2026-12-16T18:00:00", std::nullopt},
        {"2026-12-16T18:00:00+01:00", std::nullopt},
        {"2026-1-16T18:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    // The text is printed on a mismatch, since the loop would not otherwise tell which row failed.
    for (const Case& c : cases) EXPECT_EQ(ManifestTrust::ParseUtcTime(c.text), c.seconds) << c.text;
}

TEST(ManifestTrustRules, SerialsAreDecimalNumbers) {
    EXPECT_EQ(ManifestTrust::ParseSerial("0"), 0u);
    // The largest 64-bit value still reads; the list below holds the number one higher, which must
    // be refused and not wrap round to 0.
    EXPECT_EQ(ManifestTrust::ParseSerial("18446744073709551615"), UINT64_MAX);
    for (const char* bad : {"", "-1", "+1", "1e3", "0x10", "18446744073709551616", "12 3"})
        EXPECT_FALSE(ManifestTrust::ParseSerial(bad)) << bad;
}

// CheckSignature answers with something that tests true when the signature is refused, so
// EXPECT_FALSE means accepted here and EXPECT_TRUE means refused.
TEST(ManifestTrustRules, KeysFromTheSettingAndWhichSignaturesTheyAccept) {
    const auto first = crypto::Ed25519PrivateKey::Generate(), second = crypto::Ed25519PrivateKey::Generate();
    const std::string body = "<manifest serial=\"1\"/>";
    const std::string both = PublicKeyText(first) + " , " + PublicKeyText(second);

    EXPECT_FALSE(ManifestTrust("", "unused").IsRequired());
    // A setting of separators and blanks alone names no key, so it counts the same as an empty
    // one.
    EXPECT_FALSE(ManifestTrust(" , ", "unused").IsRequired());
    // The second key of the list signed, and a match with one of the keys is enough; the blanks
    // around the comma do not spoil either key. The next line offers the same signature to the
    // first key alone and is refused.
    EXPECT_FALSE(ManifestTrust(both, "unused").CheckSignature(body, SignatureText(second, body)));  // rotation
    EXPECT_TRUE(ManifestTrust(PublicKeyText(first), "unused").CheckSignature(body, SignatureText(second, body)));
    // A setting that names a key which does not read still demands a signature: checks never turn off.
    const ManifestTrust broken("not-a-key", "unused");
    EXPECT_TRUE(broken.IsRequired());
    EXPECT_TRUE(broken.CheckSignature(body, SignatureText(first, body)));
}

TEST(ManifestTrustRules, RememberedSerialOnlyGrowsAndRefusesOlderManifests) {
    testsupport::ProgramFolder folder;
    const ManifestTrust trust("", folder.Path() + "trust.ini");
    // Nothing has been written yet, and a missing file counts as serial 0.
    EXPECT_EQ(trust.RememberedSerial(), 0u);
    EXPECT_TRUE(trust.Remember(20));
    // Remembering a lower serial reports success but leaves the stored 20 as it is, so callers
    // need not compare first.
    EXPECT_TRUE(trust.Remember(7));
    EXPECT_EQ(trust.RememberedSerial(), 20u);
    // No file with the .new ending may stay beside trust.ini once a serial is stored.
    EXPECT_FALSE(folder.Exists("trust.ini.new"));

    const std::time_t now = 1797444000;
    // Freshness has two limits. The serial may equal the remembered 20, so the same manifest can
    // be read again, while 19 is refused. The expiry must lie after now: 60 seconds ahead passes,
    // exactly now is already too late. Having no expiry is allowed, but having no serial is not.
    EXPECT_FALSE(trust.CheckFreshness("20", std::nullopt, now).refusal);
    EXPECT_FALSE(trust.CheckFreshness("21", UtcText(now + 60), now).refusal);
    EXPECT_TRUE(trust.CheckFreshness("19", std::nullopt, now).refusal);
    EXPECT_TRUE(trust.CheckFreshness("21", UtcText(now), now).refusal);
    // A date that cannot be read refuses the manifest; it is not treated as if no expiry were
    // given.
    EXPECT_TRUE(trust.CheckFreshness("21", std::string("tomorrow"), now).refusal);
    EXPECT_TRUE(trust.CheckFreshness(std::nullopt, std::nullopt, now).refusal);
}

// ---- whole runs against a site -------------------------------------------------------------

class SignedRunTest : public UpdateRunTest {
public:
    // Public, unlike the key itself, because the tampering functions are not members of the
    // fixture and need the key to sign a manifest they have changed.
    std::string KeyPem() const { return m_key.ToPem(); }

protected:
    SignedRunTest() = default;
    // Takes the certificate and key files of the test site; the HTTPS tests come in here, the
    // others use the default constructor.
    SignedRunTest(const std::string& certificate, const std::string& key) : UpdateRunTest(certificate, key) {}

    // The manifest text together with the name and bytes of each item it lists, so that one object
    // can be served and later compared with what was installed.
    struct Release {
        std::string manifest;
        std::vector<std::pair<std::string, std::string>> items;
    };

    // The attributes go into the root element as they are, quotes included, for example
    // serial="41". An empty string gives a manifest without a serial. The caller signs the
    // returned text, so changes to it have to come before the signing unless the mismatch is the
    // point of the test.
    Release MakeRelease(const std::string& rootAttributes, bool withSha256 = true) {
        Release release;
        release.items = {{"readme.txt", std::string(3000, 'r')}, {"data/level.dat", std::string(5000, 'd')}};
        release.manifest = "<?xml version=\"1.0\"?>\n<manifest " + rootAttributes + "><velmora>";
        for (const auto& [name, body] : release.items) {
            release.manifest += "<item name=\"" + name + "\" size=\"" + std::to_string(body.size()) + "\" key=\"" +
                                testsupport::DigestOf(body) + "\"";
            if (withSha256) release.manifest += " sha256=\"" + Sha256Of(body) + "\"";
            release.manifest += "/>";
        }
        release.manifest += "</velmora></manifest>\n";
        return release;
    }

    // Puts the signature out exactly as given, valid or not, and must run after the last change to
    // the release, since the site gets the text as it stands at this moment.
    void Serve(const Release& release, const std::string& signature) {
        for (const auto& [name, body] : release.items) m_site.Serve("/" + name, body);
        m_site.Serve("/update.xml", release.manifest, "text/xml");
        m_site.Serve("/update.xml.sig", signature, "text/plain");
    }

    void WriteTrustSettings(const std::string& keys, const std::string& extra = "") {
        // The extra lines follow PublicKey directly, so they belong to the [Security] section
        // unless they open another one.
        WriteSettings("[Security]\nPublicKey=" + keys + "\n" + extra);
    }

    // True only if each item's file holds exactly the served bytes; one difference makes the whole
    // release count as not installed.
    bool Installed(const Release& release) const {
        for (const auto& [name, body] : release.items)
            if (m_folder.Read(name) != body) return false;
        return true;
    }

    // Looks for item paths only, so fetching the manifest or its signature does not count. The
    // site records paths with a leading slash, which the item names lack.
    bool AnyItemRequested(const Release& release) {
        const auto requests = m_site.Requests();
        for (const auto& [name, body] : release.items)
            if (std::count(requests.begin(), requests.end(), "/" + name) != 0) return true;
        return false;
    }

    std::string Log() const { return m_folder.Read("Quillarn.log"); }

    // Googletest builds a new fixture for each test, so each test has its own key pair and no
    // signature carries over.
    crypto::Ed25519PrivateKey m_key = crypto::Ed25519PrivateKey::Generate();
};

TEST_F(SignedRunTest, ASignedReleaseInstallsAndItsSerialIsRemembered) {
    StartLobby();
    WriteTrustSettings(PublicKeyText(m_key));
    // The expiry is an hour ahead of the real clock, because a whole run compares it with the
    // current time and not with a fixed one.
    const Release release = MakeRelease("serial=\"41\" expires=\"" + UtcText(std::time(nullptr) + 3600) + "\"");
    Serve(release, SignatureText(m_key, release.manifest));
    RunUpdater();
    // The whole list is compared: the lobby must be told 1 once and nothing else. A refused
    // manifest gives a single 0 instead.
    EXPECT_EQ(Notifies(), std::vector<int>{1});
    EXPECT_TRUE(Installed(release));
    EXPECT_EQ(m_folder.Read("trust.ini"), "[Manifest]\nSerial=41\n");
    EXPECT_NE(Log().find("manifest signature verified"), std::string::npos) << Log();
    EXPECT_NE(Log().find("serial 41 accepted"), std::string::npos) << Log();
}

// One way of spoiling a good release. The function either breaks the match between manifest and
// signature, or changes the manifest and signs it again so that a later check has to refuse it.
struct Tampering {
    const char* label;
    // Changes what the site serves; gets the release and a valid signature of it.
    std::function<void(std::string& manifest, std::string& signature, SignedRunTest&)> apply;
    const char* logged;  // what the log must say
};
// Googletest finds this overload by the argument's type and prints the label instead of the raw
// bytes of the struct.
void PrintTo(const Tampering& t, std::ostream* out) { *out << t.label; }

class RefusedManifestTest : public SignedRunTest, public ::testing::WithParamInterface<Tampering> {};

TEST_P(RefusedManifestTest, TellsTheLobbyZeroFetchesNothingAndLogsWhy) {
    StartLobby();
    WriteTrustSettings(PublicKeyText(m_key));
    // The remembered serial equals the release's own, which is still acceptable, so the refusal
    // can only come from the tampering.
    m_folder.Write("trust.ini", "[Manifest]\nSerial=100\n");
    Release release = MakeRelease("serial=\"100\"");
    std::string signature = SignatureText(m_key, release.manifest);
    GetParam().apply(release.manifest, signature, *this);
    Serve(release, signature);
    // Has to follow Serve, which has just put the marker text itself at this path; the 404 takes
    // its place.
    if (signature == "(missing)") m_site.ServeStatus("/update.xml.sig", 404, "<html>not found</html>");

    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{0});
    EXPECT_FALSE(AnyItemRequested(release));
    EXPECT_FALSE(m_folder.Exists("readme.txt"));
    // Every case ends in the same 0 for the lobby, so the logged reason is what proves that the
    // intended check refused the manifest.
    EXPECT_NE(Log().find(GetParam().logged), std::string::npos) << Log();
}

// FlippedByte turns the first item's size from 3000 into 4000 under the old signature.
// TruncatedSignature keeps 40 of the 88 base64 characters, which decode to 30 bytes, not 64. The
// labels become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tamperings, RefusedManifestTest,
    ::testing::Values(
        Tampering{"FlippedByte", [](std::string& m, std::string&, SignedRunTest&) { m[m.find("3000")] = '4'; },
                  "does not match the manifest"},
        Tampering{"OtherKey",
                  [](std::string& m, std::string& s, SignedRunTest&) {
                      // The manifest stays untouched and the signature is a correct one, only made
                      // with a key the settings do not name.
                      s = SignatureText(crypto::Ed25519PrivateKey::Generate(), m);
                  },
                  "does not match the manifest"},
        Tampering{"MissingSignature", [](std::string&, std::string& s, SignedRunTest&) { s = "(missing)"; },
                  "no signature (status 404)"},
        Tampering{"TruncatedSignature", [](std::string&, std::string& s, SignedRunTest&) { s.resize(40); },
                  "not 64 bytes of base64"},
        Tampering{"OlderSerial",
                  [](std::string& m, std::string& s, SignedRunTest& test) {
                      // The fixture's own key is rebuilt to sign the altered manifest. Without a
                      // valid signature the run would stop there and never reach the serial.
                      const auto key = crypto::Ed25519PrivateKey::FromPem(test.KeyPem());
                      // The 12 is the length of serial="100" with its quotes; it must change along
                      // with the serial used in the test.
                      m.replace(m.find("serial=\"100\""), 12, "serial=\"99\"");
                      s = SignatureText(*key, m);
                  },
                  "serial 99 is older than serial 100"},
        Tampering{"Expired",
                  [](std::string& m, std::string& s, SignedRunTest& test) {
                      const auto key = crypto::Ed25519PrivateKey::FromPem(test.KeyPem());
                      // Serial 100 stays acceptable, so the expiry a minute in the past is the
                      // only thing wrong.
                      m.replace(m.find("serial=\"100\""), 12,
                                "serial=\"100\" expires=\"" + UtcText(std::time(nullptr) - 60) + "\"");
                      s = SignatureText(*key, m);
                  },
                  "manifest expired"},
        Tampering{"NoSerial",
                  [](std::string& m, std::string& s, SignedRunTest& test) {
                      const auto key = crypto::Ed25519PrivateKey::FromPem(test.KeyPem());
                      // Removes the attribute and leaves a blank in the tag, which is still
                      // well-formed XML, so the missing serial is refused and not a parse error.
                      m.replace(m.find("serial=\"100\""), 12, "");
                      s = SignatureText(*key, m);
                  },
                  "carries no serial"}),
    [](const ::testing::TestParamInfo<Tampering>& info) { return std::string(info.param.label); });

TEST_F(SignedRunTest, AManifestSignedByTheSecondConfiguredKeyIsAccepted) {
    StartLobby();
    const auto retired = crypto::Ed25519PrivateKey::Generate();
    // The key that signed stands second, so the run has to go on after the first one does not
    // match. The log must name the key that did.
    WriteTrustSettings(PublicKeyText(retired) + "," + PublicKeyText(m_key));
    const Release release = MakeRelease("serial=\"5\"");
    Serve(release, SignatureText(m_key, release.manifest));
    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{1});
    EXPECT_TRUE(Installed(release));
    EXPECT_NE(Log().find("manifest signature verified with public key " + PublicKeyText(m_key)), std::string::npos)
        << Log();
}

TEST_F(SignedRunTest, WithoutAKeyNeitherSignatureNorSerialIsAskedFor) {
    StartLobby();
    WriteSettings();
    const Release release = MakeRelease("");
    // This text would fail every signature check, so the installation shows that it was not looked
    // at; the request count below shows that it was not even fetched.
    Serve(release, "garbage");
    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{1});
    EXPECT_TRUE(Installed(release));
    const auto requests = m_site.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/update.xml.sig"), 0);
    EXPECT_FALSE(m_folder.Exists("trust.ini"));
    EXPECT_NE(Log().find("signatures are not checked: no PublicKey"), std::string::npos) << Log();
}

// A misspelled key leaves the updater without one, as before; the log says so, and names the
// setting it did not know.
TEST_F(SignedRunTest, AMisspelledPublicKeyIsNamedInTheLog) {
    StartLobby();
    // CaFile is a known setting left empty. It stands here to show that only the unknown name is
    // reported, which the last check of this test confirms.
    WriteSettings("[Security]\nPublicKy=" + PublicKeyText(m_key) + "\nCaFile=\n");
    const Release release = MakeRelease("");
    Serve(release, "garbage");
    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{1});
    EXPECT_NE(Log().find("[Security] PublicKy is not a setting this updater knows"), std::string::npos) << Log();
    EXPECT_NE(Log().find("signatures are not checked: no PublicKey"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("CaFile is not"), std::string::npos) << Log();
}

TEST_F(SignedRunTest, AnItemWhoseMd5MatchesButSha256DoesNotFailsWithTheBox) {
    StartLobby();
    WriteTrustSettings(PublicKeyText(m_key));
    Release release = MakeRelease("serial=\"8\"");
    const std::string wrong = Sha256Of("something else");
    // Puts another digest in place of the first item's. Both are 64 hex characters, so the length
    // of the new one also covers the old one. The signature is made afterwards and the key
    // attribute stays right, which leaves the SHA-256 as the only check that can fail.
    const std::size_t at = release.manifest.find(Sha256Of(release.items[0].second));
    release.manifest.replace(at, wrong.size(), wrong);
    Serve(release, SignatureText(m_key, release.manifest));

    int boxes = 0;
    // The box has to be answered while the run is going on. The counter reaches 1 only if a box
    // appeared, so the test also fails when the run ends without showing one.
    RunUpdater([&](ui::Hwnd) {
        if (auto box = WaitForWindow("MessageBox")) {
            ++boxes;
            ipc::SendWindowMessage(*box, ipc::Message{ui::WM_COMMAND, ui::IDOK, 0});
        }
    });
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateFailed);
    EXPECT_FALSE(m_folder.Exists("readme.txt"));
    // This item's digests are right, yet it must not be installed either: one failed item keeps
    // the whole release out.
    EXPECT_FALSE(m_folder.Exists("data/level.dat"));
    EXPECT_NE(Log().find("SHA-256 does not match"), std::string::npos) << Log();
}

TEST_F(SignedRunTest, AMalformedSha256FailsTheCheck) {
    StartLobby();
    WriteSettings();
    Release release = MakeRelease("");
    // Skips the 8 characters of sha256=" and overwrites the first two digits, so the length stays
    // 64 and only the characters are wrong. No key is set, so the digest's form is checked in
    // unsigned manifests too, and one bad item refuses the whole manifest before anything is
    // fetched.
    release.manifest.replace(release.manifest.find("sha256=\"") + 8, 2, "zz");
    Serve(release, "");
    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{0});
    EXPECT_FALSE(AnyItemRequested(release));
}

// ---- mirrors: the whole program -------------------------------------------------------------

// site1 refuses connections; site2 is the test site.
class MirroredRunTest : public SignedRunTest {
protected:
    void WriteMirrorSettings() {
        m_folder.WriteIni("[Download]\nsite1=" + m_closedSite + "\nsite2=" + m_site.BaseUrl() +
                          "\n[Security]\nPublicKey=" + PublicKeyText(m_key) + "\n");
    }

    // Worked out once per test, so the settings and the log checks name the same port. The address
    // ends in a slash because the file name is appended to it directly.
    const std::string m_closedSite = "http://127.0.0.1:" + std::to_string(testsupport::TestSite::ClosedPort()) + "/";
};

TEST_F(MirroredRunTest, AnUnreachableSite1LeavesTheRunToTheMirror) {
    StartLobby();
    WriteMirrorSettings();
    const Release release = MakeRelease("serial=\"12\"");
    Serve(release, SignatureText(m_key, release.manifest));
    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{1});
    EXPECT_TRUE(Installed(release));
    EXPECT_EQ(m_folder.Read("trust.ini"), "[Manifest]\nSerial=12\n");
    EXPECT_NE(Log().find("run started; site " + m_closedSite + "\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("mirror " + m_site.BaseUrl() + "\n"), std::string::npos) << Log();
    // The run must say why it moved on to the mirror; the success alone would not show that site1
    // was tried.
    EXPECT_NE(Log().find("manifest at " + m_closedSite + "update.xml passed over: the site could not be reached"),
              std::string::npos)
        << Log();
}

TEST_F(MirroredRunTest, NoAcceptableSiteEndsLikeARefusedManifest) {
    StartLobby();
    WriteMirrorSettings();
    const Release release = MakeRelease("serial=\"12\"");
    // The two sites fail for different reasons: site1 cannot be reached, and the mirror's manifest
    // is signed with a key the settings do not name.
    Serve(release, SignatureText(crypto::Ed25519PrivateKey::Generate(), release.manifest));
    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{0});
    EXPECT_FALSE(AnyItemRequested(release));
    EXPECT_FALSE(m_folder.Exists("readme.txt"));
    EXPECT_NE(Log().find("no update site gave an acceptable manifest"), std::string::npos) << Log();
}

// ---- HTTPS ---------------------------------------------------------------------------------

const std::string kCerts = QUILLARN_TEST_CERT_DIR;

struct HttpsCase {
    const char* label;
    const char* certificate;  // the site's, in the test certificate folder
    const char* caSetting;    // [Security] CaFile, "" for none
    bool installs;
};
void PrintTo(const HttpsCase& c, std::ostream* out) { *out << c.label; }

class HttpsRunTest : public SignedRunTest, public ::testing::WithParamInterface<HttpsCase> {
protected:
    // The parameter is already set when googletest constructs the fixture, so it can choose the
    // site's certificate here. The names are joined to the folder without a separator, so the
    // folder's path has to end in one.
    HttpsRunTest()
        : SignedRunTest(kCerts + GetParam().certificate + ".pem", kCerts + GetParam().certificate + ".key") {}
};

TEST_P(HttpsRunTest, OnlyASiteWhoseCertificateAndHostNameCheckInstalls) {
    StartLobby();
    const std::string ca = GetParam().caSetting;
    WriteTrustSettings(PublicKeyText(m_key), ca.empty() ? "" : "CaFile=" + kCerts + ca + "\n");
    // Makes sure that the site really speaks HTTPS; over plain HTTP no certificate would be
    // checked and the cases would prove nothing.
    ASSERT_EQ(m_site.BaseUrl().rfind("https://", 0), 0u);
    const Release release = MakeRelease("serial=\"3\"");
    Serve(release, SignatureText(m_key, release.manifest));
    RunUpdater();
    // The manifest, its signature and its serial are good in each case, so the outcome depends on
    // the certificate and the CaFile setting alone.
    EXPECT_EQ(Notifies(), std::vector<int>{GetParam().installs ? 1 : 0});
    EXPECT_EQ(Installed(release), GetParam().installs);
    EXPECT_FALSE(m_folder.Exists("readme.txt") && !GetParam().installs);
}

// Only the first case installs, and each other case changes one thing about it: the CaFile setting
// or the site's certificate. A CaFile that cannot be read must refuse the site, not switch the
// check off.
INSTANTIATE_TEST_SUITE_P(Sites, HttpsRunTest,
                         ::testing::Values(HttpsCase{"TrustedAuthority", "server", "ca.pem", true},
                                           HttpsCase{"NoExtraAuthority", "server", "", false},
                                           HttpsCase{"UnknownAuthority", "untrusted-server", "ca.pem", false},
                                           HttpsCase{"OtherHostName", "wronghost-server", "ca.pem", false},
                                           HttpsCase{"UnreadableAuthorityFile", "server", "missing.pem", false}),
                         [](const ::testing::TestParamInfo<HttpsCase>& info) { return std::string(info.param.label); });

}  // namespace
