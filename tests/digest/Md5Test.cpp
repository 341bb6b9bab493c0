/*
 * Checks the Md5 class against published digests and against itself. One-shot HexOf() has to match
 * the RFC suite, and Update() calls closed by Final() and ToHex() have to match HexOf() wherever
 * the data is split. The last test reuses one object after Final().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/digest/Md5.h"

namespace {

struct Vector {
    std::string input;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const std::vector<Vector> kRfcSuite = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, RfcSuite) {
    for (const auto& v : kRfcSuite)
        EXPECT_EQ(Md5::HexOf(v.input.data(), v.input.size()), v.digest) << '"' << v.input << '"';
}

TEST(Md5, PiecewiseUpdatesEqualOneUpdate) {
    // Split points around the 64-byte block and the 56-byte padding boundary.
    std::string data(1000, '\0');
    // Stepping by 7, the bytes repeat only after 256, so neighbouring 64-byte blocks differ and a
    // swapped or repeated block changes the digest.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + 3);
    const std::string whole = Md5::HexOf(data.data(), data.size());
    // 119 and 120 are 64 + 55 and 64 + 56: the padding boundary again, one block later.
    for (std::size_t split : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 999u}) {
        Md5 md5;
        md5.Update(data.data(), split);
        md5.Update(data.data() + split, data.size() - split);
        EXPECT_EQ(Md5::ToHex(md5.Final()), whole) << "split at " << split;
    }
}

TEST(Md5, HexTextIsLowerCaseWithLeadingZeros) {
    Md5::Digest digest{};
    digest[0] = 0x00;
    // A value below 16 needs its zero: 0x0a must give "0a", not "a".
    digest[1] = 0x0a;
    digest[2] = 0xab;
    digest[15] = 0xF0;
    EXPECT_EQ(Md5::ToHex(digest), "000aab000000000000000000000000f0");
}

TEST(Md5, ObjectStartsAfreshAfterFinal) {
    Md5 md5;
    md5.Update("abc", 3);
    // The result is dropped on purpose; an "abc" left inside would spoil the digest of "a" below.
    md5.Final();
    md5.Update("a", 1);
    EXPECT_EQ(Md5::ToHex(md5.Final()), "0cc175b9c0f1b6a831c399e269772661");
}

}  // namespace
