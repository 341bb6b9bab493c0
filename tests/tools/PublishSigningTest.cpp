// quillarn-publish's side of trusted updates: signing keys, update.xml.sig, the serial that only
// grows and the expiry date. Keys and signatures are checked with the openssl program, so that
// what the tool writes is what the standard tools make and accept.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ManifestReading.h"
#include "tools/publish/ExpiryTime.h"
#include "tools/publish/ManifestSerial.h"
#include "tools/publish/Refusal.h"

namespace {

namespace stdfs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::FolderNames;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

const std::string kPublish = std::string(QUILLARN_BIN_DIR) + "/quillarn-publish";
const std::string kOpenssl = "/usr/bin/openssl";
const std::string kFarFuture = "2999-12-31T23:59:59Z";

std::int64_t Now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::string> RootAttribute(const stdfs::path& manifest, const char* name) {
    return toolstest::ManifestReading::RootAttribute(manifest, name);
}

std::uint64_t Serial(const stdfs::path& manifest) { return toolstest::ManifestReading::Serial(manifest); }

// Decoded by the coreutils program, not by the code under test.
std::string Base64Decoded(const stdfs::path& scratch, const std::string& text) {
    WriteFile(scratch, text);
    const ChildProcess::Result result = ChildProcess::Run("/usr/bin/base64", {"-d", scratch.string()});
    if (result.exitCode != 0) throw std::runtime_error("base64 -d refused \"" + text + "\"");
    return result.out;
}

// A public key text as the updater is given it, turned into the standard SubjectPublicKeyInfo
// (DER) that openssl reads: the fixed Ed25519 prefix, then the 32 raw key bytes.
stdfs::path PublicKeyDer(const stdfs::path& folder, const std::string& text) {
    const std::string raw = Base64Decoded(folder / "public.b64", text);
    if (raw.size() != 32) throw std::runtime_error("the public key text does not hold 32 bytes");
    const std::string prefix("\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00", 12);
    WriteFile(folder / "public.der", prefix + raw);
    return folder / "public.der";
}

bool OpensslVerifies(const stdfs::path& publicDer, const stdfs::path& message, const stdfs::path& signature) {
    return ChildProcess::Run(kOpenssl, {"pkeyutl", "-verify", "-rawin", "-pubin", "-keyform", "DER", "-inkey",
                                        publicDer.string(), "-in", message.string(), "-sigfile", signature.string()})
               .exitCode == 0;
}

class SigningTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(m_release / "readme.txt", "hello, this is the readme of the release\n");
        WriteFile(m_release / "app" / "bin" / "tool", "#!/bin/sh\necho tool\n");
        const ChildProcess::Result made = ChildProcess::Run(kPublish, {"--new-key", m_key.string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        m_publicKey = made.out.substr(0, made.out.find('\n'));
    }

    ChildProcess::Result Publish(std::vector<std::string> options = {}) const {
        options.push_back("--new-site");
        options.push_back(m_release.string());
        options.push_back(m_site.string());
        return ChildProcess::Run(kPublish, options);
    }

    TempFolder m_temp;
    stdfs::path m_release = m_temp / "release";
    stdfs::path m_site = m_temp / "site";
    stdfs::path m_keys = m_temp / "keys";
    stdfs::path m_key = m_temp / "key.pem";
    std::string m_publicKey;
};

// ---------------------------------------------------------------------------------------------
// Keys

TEST_F(SigningTest, NewKeyIsTheOwnersOnlyAndItsPrintedTextIsTheRawPublicKey) {
    EXPECT_EQ(stdfs::status(m_key).permissions() & stdfs::perms::all,
              stdfs::perms::owner_read | stdfs::perms::owner_write);
    EXPECT_EQ(ReadFile(m_key).rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);  // PKCS#8

    const ChildProcess::Result der =
        ChildProcess::Run(kOpenssl, {"pkey", "-in", m_key.string(), "-pubout", "-outform", "DER"});
    ASSERT_EQ(der.exitCode, 0) << der.err;
    ASSERT_EQ(der.out.size(), 44u);
    EXPECT_EQ(Base64Decoded(m_temp / "printed.b64", m_publicKey), der.out.substr(12));
}

TEST_F(SigningTest, NewKeyNeverOverwritesAndLeavesNothingBehindWhenRefused) {
    const std::string before = ReadFile(m_key);
    WriteFile(m_keys / "other.txt", "not a key, but not to be lost either");
    struct Case {
        stdfs::path file;
        const char* phrase;
    };
    for (const Case& c : {Case{m_key, "never overwritten"}, Case{m_keys / "other.txt", "never overwritten"},
                          Case{m_keys / "missing" / "key.pem", "does not exist"}}) {
        SCOPED_TRACE(c.file);
        const ChildProcess::Result result = ChildProcess::Run(kPublish, {"--new-key", c.file.string()});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.phrase), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    EXPECT_EQ(ReadFile(m_key), before);
    EXPECT_EQ(ReadFile(m_keys / "other.txt"), "not a key, but not to be lost either");
    EXPECT_EQ(FolderNames(m_keys), std::set<std::string>{"other.txt"});
}

// ---------------------------------------------------------------------------------------------
// Signatures

TEST_F(SigningTest, SignatureIsWhatOpensslMakesAndVerifiesWithThePublicKeyText) {
    // A key of this tool's and one that openssl made: both sign the same way.
    const stdfs::path opensslKey = m_temp / "openssl-key.pem";
    ASSERT_EQ(ChildProcess::Run(kOpenssl, {"genpkey", "-algorithm", "ED25519", "-out", opensslKey.string()}).exitCode,
              0);
    stdfs::permissions(opensslKey, stdfs::perms::owner_read | stdfs::perms::owner_write);
    const ChildProcess::Result opensslPublic =
        ChildProcess::Run(kOpenssl, {"pkey", "-in", opensslKey.string(), "-pubout", "-outform", "DER"});
    ASSERT_EQ(opensslPublic.exitCode, 0);
    WriteFile(m_temp / "openssl-public.der", opensslPublic.out);

    struct Case {
        stdfs::path key;
        stdfs::path publicDer;
    };
    for (const Case& c :
         {Case{m_key, PublicKeyDer(m_temp.Path(), m_publicKey)}, Case{opensslKey, m_temp / "openssl-public.der"}}) {
        SCOPED_TRACE(c.key);
        const ChildProcess::Result result = Publish({"--sign", c.key.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;

        const std::string line = ReadFile(m_site / "update.xml.sig");
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";

        const stdfs::path opensslSignature = m_temp / "openssl.sig";
        ASSERT_EQ(ChildProcess::Run(kOpenssl, {"pkeyutl", "-sign", "-rawin", "-inkey", c.key.string(), "-in",
                                               (m_site / "update.xml").string(), "-out", opensslSignature.string()})
                      .exitCode,
                  0);
        EXPECT_EQ(ChildProcess::Run("/usr/bin/base64", {"-w0", opensslSignature.string()}).out + "\n", line);

        const std::string signature = Base64Decoded(m_temp / "sig.b64", line);
        EXPECT_EQ(signature.size(), 64u);
        WriteFile(m_temp / "tool.sig", signature);
        EXPECT_TRUE(OpensslVerifies(c.publicDer, m_site / "update.xml", m_temp / "tool.sig"));

        std::string altered = ReadFile(m_site / "update.xml");
        altered[altered.size() / 2] ^= 0x01;
        WriteFile(m_temp / "altered.xml", altered);
        EXPECT_FALSE(OpensslVerifies(c.publicDer, m_temp / "altered.xml", m_temp / "tool.sig"));
    }
}

// A signature or an expiry date goes only when asked: players with a key would refuse an unsigned
// manifest at once, and a site without an expiry can be frozen unnoticed.
TEST_F(SigningTest, SignatureAndExpiryAreDroppedOnlyWhenAsked) {
    ASSERT_EQ(Publish({"--sign", m_key.string(), "--expires", kFarFuture}).exitCode, 0);
    const testsupport::FileTree signedSite = testsupport::ReadTree(m_site);
    struct Refused {
        std::vector<std::string> options;
        const char* phrase;
    };
    const std::vector<Refused> refused = {
        {{"--expires", kFarFuture}, "the site is signed (update.xml.sig)"},
        {{"--sign", m_key.string()}, "give --expires (such as +30d) to keep an expiry date, or --no-expiry"},
        {{"--dry-run", "--expires", kFarFuture}, "--unsigned to remove the signature"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.phrase);
        const ChildProcess::Result result = Publish(c.options);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.phrase), std::string::npos) << result.err;
        EXPECT_TRUE(testsupport::ReadTree(m_site) == signedSite) << "the site changed";
    }

    const ChildProcess::Result noExpiry = Publish({"--sign", m_key.string(), "--no-expiry"});
    ASSERT_EQ(noExpiry.exitCode, 0) << noExpiry.err;
    EXPECT_EQ(RootAttribute(m_site / "update.xml", "expires"), std::nullopt);

    const ChildProcess::Result unsignedResult = Publish({"--unsigned"});
    ASSERT_EQ(unsignedResult.exitCode, 0) << unsignedResult.err;
    EXPECT_FALSE(stdfs::exists(m_site / "update.xml.sig"));
    EXPECT_NE(unsignedResult.out.find("not signed (update.xml.sig removed)"), std::string::npos) << unsignedResult.out;
    EXPECT_EQ(FolderNames(m_site), (std::set<std::string>{"app.zip", "readme.txt", "update.xml"}));
    EXPECT_EQ(Publish().exitCode, 0) << "an unsigned site takes unsigned publications";
}

// Each refused before anything is written: the old manifest stays, no signature appears.
TEST_F(SigningTest, BadKeysAndExpiryDatesAreRefusedAndTheSiteIsLeftAlone) {
    auto keyWithMode = [this](stdfs::perms mode) {
        return [this, mode] {
            const stdfs::path copy = m_temp / "copy.pem";
            stdfs::copy_file(m_key, copy, stdfs::copy_options::overwrite_existing);
            stdfs::permissions(copy, mode);
            return std::vector<std::string>{"--sign", copy.string()};
        };
    };
    auto keyFile = [this](std::function<void(const stdfs::path&)> make) {
        return [this, make] {
            const stdfs::path file = m_temp / "made.pem";
            stdfs::remove_all(file);
            make(file);
            return std::vector<std::string>{"--sign", file.string()};
        };
    };
    auto expires = [](std::string time) { return [time] { return std::vector<std::string>{"--expires", time}; }; };
    using stdfs::perms;
    const perms owner = perms::owner_read | perms::owner_write;
    struct Case {
        const char* label;
        std::function<std::vector<std::string>()> options;
        const char* phrase;
    };
    const std::vector<Case> cases = {
        {"readable by group", keyWithMode(owner | perms::group_read), "read or written by others"},
        {"readable by all", keyWithMode(owner | perms::group_read | perms::others_read), "mode 0644"},
        {"writable by group", keyWithMode(owner | perms::group_write), "read or written by others"},
        {"writable by others", keyWithMode(owner | perms::others_write), "read or written by others"},
        {"missing key", keyFile([](const stdfs::path&) {}), "no private key file"},
        {"folder", keyFile([](const stdfs::path& file) { stdfs::create_directory(file); }), "no private key file"},
        {"not a key", keyFile([&](const stdfs::path& file) {
             WriteFile(file, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
             stdfs::permissions(file, owner);
         }),
         "not an Ed25519 private key"},
        {"key of another kind", keyFile([&](const stdfs::path& file) {
             ChildProcess::Run(kOpenssl, {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                                          file.string()});
             stdfs::permissions(file, owner);
         }),
         "not an Ed25519 private key"},
        {"expired", expires("2001-01-01T00:00:00Z"), "the time has passed"},
        {"within the hour", expires(publish::ExpiryTime::Format(Now() + 1800)), "less than an hour from now"},
        {"now, relative", expires("+0h"), "the time has passed"},
        {"relative without a unit", expires("+30"), "a time from now such as +30d"},
        {"relative in minutes", expires("+90m"), "a time from now such as +30d"},
        {"relative without the plus", expires("30d"), "a time from now such as +30d"},
        {"relative, too many digits", expires("+1234567d"), "a time from now such as +30d"},
        {"date only", expires("2999-01-01"), "YYYY-MM-DDThh:mm:ssZ"},
        {"offset instead of Z", expires("2999-01-01T00:00:00+00:00"), "YYYY-MM-DDThh:mm:ssZ"},
        {"no such day", expires("2999-02-29T00:00:00Z"), "YYYY-MM-DDThh:mm:ssZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        stdfs::remove_all(m_site);
        WriteFile(m_site / "update.xml", "the old manifest");
        const ChildProcess::Result result = Publish(c.options());
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_NE(result.err.find(c.phrase), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("nothing was published"), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(m_site / "update.xml"), "the old manifest");
        EXPECT_EQ(FolderNames(m_site), std::set<std::string>{"update.xml"});
    }
}

// ---------------------------------------------------------------------------------------------
// Serial and expiry date

TEST_F(SigningTest, SerialFollowsTheClockAndOnlyGrows) {
    const std::int64_t before = Now();
    ASSERT_EQ(Publish().exitCode, 0);
    const std::uint64_t first = Serial(m_site / "update.xml");
    EXPECT_GE(first, std::uint64_t(before));
    EXPECT_LE(first, std::uint64_t(Now()));

    ASSERT_EQ(Publish({"--sign", m_key.string()}).exitCode, 0);
    EXPECT_GT(Serial(m_site / "update.xml"), first);

    // A site whose serial ran ahead of the clock (a clock set wrong once) still goes up by one.
    const std::uint64_t ahead = std::uint64_t(Now()) + 1000000;
    WriteFile(m_site / "update.xml", "<manifest serial=\"" + std::to_string(ahead) + "\"><velmora/></manifest>");
    ASSERT_EQ(Publish({"--unsigned"}).exitCode, 0);
    EXPECT_EQ(Serial(m_site / "update.xml"), ahead + 1);
}

TEST_F(SigningTest, ExpiryDateIsWrittenOnlyWhenGivenAbsoluteOrFromNow) {
    ASSERT_EQ(Publish().exitCode, 0);
    EXPECT_EQ(RootAttribute(m_site / "update.xml", "expires"), std::nullopt);
    ASSERT_EQ(Publish({"--expires", kFarFuture, "--sign", m_key.string()}).exitCode, 0);
    EXPECT_EQ(RootAttribute(m_site / "update.xml", "expires"), kFarFuture);

    struct Case {
        const char* relative;
        std::int64_t seconds;
    };
    for (const Case& c : {Case{"+30d", 30 * 86400}, Case{"+12h", 12 * 3600}, Case{"+1h", 3600}}) {
        SCOPED_TRACE(c.relative);
        const std::int64_t before = Now();
        ASSERT_EQ(Publish({"--expires", c.relative, "--sign", m_key.string()}).exitCode, 0);
        const std::int64_t after = Now();
        const auto written = RootAttribute(m_site / "update.xml", "expires");
        ASSERT_TRUE(written.has_value());
        const std::optional<std::int64_t> expires = publish::ExpiryTime::Parse(*written);
        ASSERT_TRUE(expires.has_value()) << *written;
        EXPECT_GE(*expires, before + c.seconds);
        EXPECT_LE(*expires, after + c.seconds);
    }
}

// Publishing the same release again changes nothing, serial and signature included; a new expiry
// date or another key is a new manifest with a new serial.
TEST_F(SigningTest, OnlyANewExpiryOrKeyMakesANewManifestOfTheSameRelease) {
    ASSERT_EQ(Publish({"--sign", m_key.string(), "--expires", kFarFuture}).exitCode, 0);
    const std::uint64_t first = Serial(m_site / "update.xml");
    const testsupport::FileTree before = testsupport::ReadTree(m_site);
    const auto manifestTime = stdfs::last_write_time(m_site / "update.xml");

    const ChildProcess::Result again = Publish({"--sign", m_key.string(), "--expires", kFarFuture});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(testsupport::ReadTree(m_site) == before);
    EXPECT_EQ(stdfs::last_write_time(m_site / "update.xml"), manifestTime) << "update.xml was written again";
    EXPECT_NE(again.out.find("update.xml: unchanged, nothing was written (serial " + std::to_string(first) + ")"),
              std::string::npos)
        << again.out;

    ASSERT_EQ(Publish({"--sign", m_key.string(), "--expires", "2998-01-01T00:00:00Z"}).exitCode, 0);
    const std::uint64_t second = Serial(m_site / "update.xml");
    EXPECT_GT(second, first);

    const stdfs::path otherKey = m_temp / "other.pem";
    ASSERT_EQ(ChildProcess::Run(kPublish, {"--new-key", otherKey.string()}).exitCode, 0);
    ASSERT_EQ(Publish({"--sign", otherKey.string(), "--expires", "2998-01-01T00:00:00Z"}).exitCode, 0);
    EXPECT_GT(Serial(m_site / "update.xml"), second);
    EXPECT_EQ(ReadFile(m_site / "app.zip"), before.at("app.zip")) << "the items stay";
}

TEST(ManifestSerial, NextIsAbovePreviousAndClock) {
    constexpr std::int64_t kNow = 1700000000;
    struct Case {
        const char* previous;  // nullptr: no manifest yet
        std::uint64_t expected;
        bool warns;
    };
    const std::vector<Case> cases = {
        {nullptr, kNow, false},
        {"<manifest serial=\"5\"/>", kNow, false},
        {"<manifest serial=\"1700000000\"/>", kNow + 1, false},
        {"<manifest serial=\"1800000000\"><velmora/></manifest>", 1800000001, false},
        {"<manifest><velmora serial=\"1800000000\"/></manifest>", kNow, true},  // only the root's counts
        {"<manifest/>", kNow, true},
        {"<manifest serial=\"\"/>", kNow, true},
        {"<manifest serial=\"12a\"/>", kNow, true},
        {"<manifest serial=\"-3\"/>", kNow, true},
        {"<manifest serial=\" 1800000000\"/>", kNow, true},
        {"<manifest serial=\"18446744073709551616\"/>", kNow, true},  // beyond 64 bits
        {"not xml at all", kNow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previous ? c.previous : "no previous manifest");
        TempFolder temp;
        if (c.previous) WriteFile(temp / "update.xml", c.previous);
        std::vector<std::string> warnings;
        EXPECT_EQ(publish::ManifestSerial::Next(temp / "update.xml", kNow, warnings), c.expected);
        EXPECT_EQ(!warnings.empty(), c.warns);
    }

    TempFolder temp;
    WriteFile(temp / "update.xml", "<manifest serial=\"18446744073709551615\"/>");
    std::vector<std::string> warnings;
    EXPECT_THROW(publish::ManifestSerial::Next(temp / "update.xml", kNow, warnings), publish::Refusal);
}

TEST(ExpiryTime, OnlyTheExactFormOfARealUtcTime) {
    // The C library's own conversion is the reference.
    auto utc = [](int year, int month, int day, int hour, int minute, int second) {
        std::tm fields{};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        return std::optional<std::int64_t>(timegm(&fields));
    };
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"1970-01-01T00:00:00Z", utc(1970, 1, 1, 0, 0, 0)},
        {"2024-02-29T23:59:59Z", utc(2024, 2, 29, 23, 59, 59)},
        {"2000-02-29T12:00:00Z", utc(2000, 2, 29, 12, 0, 0)},
        {"2038-01-19T03:14:08Z", utc(2038, 1, 19, 3, 14, 8)},  // past 32-bit seconds
        {"2999-12-31T23:59:59Z", utc(2999, 12, 31, 23, 59, 59)},
        {"2100-02-29T00:00:00Z", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2030-04-31T00:00:00Z", std::nullopt},
        {"2030-13-01T00:00:00Z", std::nullopt},
        {"2030-00-01T00:00:00Z", std::nullopt},
        {"2030-01-00T00:00:00Z", std::nullopt},
        {"2030-01-01T24:00:00Z", std::nullopt},
        {"2030-01-01T00:60:00Z", std::nullopt},
        {"2030-01-01T00:00:60Z", std::nullopt},  // no leap seconds
        {"2030-01-01t00:00:00z", std::nullopt},
        {"2030-01-01 00:00:00Z", std::nullopt},
        {"2030-01-01T00:00:00", std::nullopt},
        {"2030-01-01T00:00:00Z ", std::nullopt},
        {"2030-1-01T00:00:00Z", std::nullopt},
        {"2030-01-01T00:00:00.5Z", std::nullopt},
        {"+030-01-01T00:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(publish::ExpiryTime::Parse(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ExpiryTime, TimesFromNowAndTheirText) {
    constexpr std::int64_t kNow = 1700000000;
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"+30d", kNow + 30 * 86400},
        {"+12h", kNow + 12 * 3600},
        {"+0d", kNow},
        {"+999999d", kNow + std::int64_t(999999) * 86400},
        {"2030-01-01T00:00:00Z", 1893456000},
        {"+", std::nullopt},
        {"+d", std::nullopt},
        {"+1D", std::nullopt},
        {"+1.5d", std::nullopt},
        {"+-1d", std::nullopt},
        {"+ 1d", std::nullopt},
        {"+1dd", std::nullopt},
        {"-1d", std::nullopt},
        {"+1000000d", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(publish::ExpiryTime::Resolve(c.text, kNow), c.expected) << '"' << c.text << '"';

    EXPECT_EQ(publish::ExpiryTime::Format(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(publish::ExpiryTime::Format(kNow), "2023-11-14T22:13:20Z");
    EXPECT_EQ(publish::ExpiryTime::Format(951868799), "2000-02-29T23:59:59Z");
    EXPECT_EQ(publish::ExpiryTime::Format(253402300799), "9999-12-31T23:59:59Z");
    const std::int64_t farthest = *publish::ExpiryTime::Resolve("+999999d", kNow);
    EXPECT_EQ(publish::ExpiryTime::Parse(publish::ExpiryTime::Format(farthest)), farthest);
}

}  // namespace
