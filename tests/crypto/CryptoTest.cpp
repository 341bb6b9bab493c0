#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Ed25519.h"
#include "platform/crypto/Sha256.h"

namespace {

std::vector<unsigned char> FromHex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

template <std::size_t N>
std::array<unsigned char, N> ArrayFromHex(const std::string& hex) {
    const auto bytes = FromHex(hex);
    std::array<unsigned char, N> result{};
    std::copy(bytes.begin(), bytes.end(), result.begin());
    return result;
}

// PKCS#8 of an Ed25519 seed, as the standard tools write it.
std::string PemOfSeed(const std::string& seedHex) {
    auto der = FromHex("302e020100300506032b657004220420" + seedHex);
    return "-----BEGIN PRIVATE KEY-----\n" + crypto::Base64Encode(der.data(), der.size()) +
           "\n-----END PRIVATE KEY-----\n";
}

// RFC 8032, 7.1, test 1.
const std::string kSeed = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
const std::string kPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
const std::string kSignature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2465"
    "5141438e7a100b";

TEST(Sha256Test, KnownDigestsWhateverTheCuts) {
    crypto::Sha256 sha;
    EXPECT_EQ(sha.FinishHex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string million(1000000, 'a');
    for (std::size_t cut : {1u, 63u, 64u, 65u, 4096u, 1000000u}) {
        for (std::size_t at = 0; at < million.size(); at += cut)
            sha.Update(million.data() + at, std::min(cut, million.size() - at));
        EXPECT_EQ(sha.FinishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0") << cut;
    }
}

TEST(Ed25519Test, StandardVectorSignsAndVerifies) {
    const auto key = crypto::Ed25519PrivateKey::FromPem(PemOfSeed(kSeed));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->PublicKey(), ArrayFromHex<32>(kPublic));
    EXPECT_EQ(key->Sign(""), ArrayFromHex<64>(kSignature));
    EXPECT_TRUE(crypto::Ed25519Verify(ArrayFromHex<32>(kPublic), "", ArrayFromHex<64>(kSignature)));
}

TEST(Ed25519Test, AnyChangeBreaksTheSignature) {
    const auto key = crypto::Ed25519PrivateKey::Generate();
    const auto other = crypto::Ed25519PrivateKey::Generate();
    const std::string message = "<manifest serial=\"7\"><velmora/></manifest>";
    const auto signature = key.Sign(message);
    EXPECT_TRUE(crypto::Ed25519Verify(key.PublicKey(), message, signature));
    EXPECT_FALSE(crypto::Ed25519Verify(other.PublicKey(), message, signature));
    for (std::size_t i = 0; i < message.size(); ++i) {
        std::string changed = message;
        changed[i] ^= 1;
        EXPECT_FALSE(crypto::Ed25519Verify(key.PublicKey(), changed, signature)) << i;
    }
    auto flipped = signature;
    flipped[63] ^= 0x80;
    EXPECT_FALSE(crypto::Ed25519Verify(key.PublicKey(), message, flipped));
}

TEST(Ed25519Test, PemRoundTripAndRefusals) {
    const auto key = crypto::Ed25519PrivateKey::Generate();
    const auto again = crypto::Ed25519PrivateKey::FromPem(key.ToPem());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->PublicKey(), key.PublicKey());
    EXPECT_FALSE(crypto::Ed25519PrivateKey::FromPem(""));
    EXPECT_FALSE(crypto::Ed25519PrivateKey::FromPem("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"));
}

TEST(Base64Test, RoundTripsEveryLength) {
    std::string bytes = "x";
    for (int length = 1; length < 70; ++length) {
        const std::string text = crypto::Base64Encode(bytes.data(), bytes.size());
        const auto back = crypto::Base64Decode(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(std::string(back->begin(), back->end()), bytes);
        bytes += char(length * 37 + 11);
    }
    EXPECT_EQ(crypto::Base64Encode("abc", 3), "YWJj");
}

TEST(Base64Test, OnlyTheExactFormIsAccepted) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"YWJj", true},   {"YWJjZA==\n", true}, {"  YWI=  ", true},  {"", false},         {"YWJ", false},
        {"YW Jj", false}, {"YW=j", false},      {"YWJjZ===", false}, {"YWJj!A==", false}, {"YWJj-_==", false},
    };
    for (const Case& c : cases) EXPECT_EQ(crypto::Base64Decode(c.text).has_value(), c.valid) << c.text;
}

}  // namespace
