#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Cp936Case {
    const char* utf8;
    const char* cp936;
};

// GBK byte sequences from the code page table.
const Cp936Case kCp936Cases[] = {
    {"", ""},
    {"plain ASCII 123", "plain ASCII 123"},
    {"正在下载", "\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8"},
    {"大小 %d KB  已下载 %d KB", "\xB4\xF3\xD0\xA1 %d KB  \xD2\xD1\xCF\xC2\xD4\xD8 %d KB"},
    {"自动更新", "\xD7\xD4\xB6\xAF\xB8\xFC\xD0\xC2"},
    {"宋体", "\xCB\xCE\xCC\xE5"},
    {"准备下载...", "\xD7\xBC\xB1\xB8\xCF\xC2\xD4\xD8..."},
    {"\xE2\x82\xAC", "\x80"},  // the euro sign is the single byte 0x80 in code page 936
};

TEST(TextConversion, Cp936AndUtf8MatchTheCodePageTable) {
    for (const auto& c : kCp936Cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(text::FromUtf8(c.utf8), c.cp936);
        EXPECT_EQ(text::ToUtf8(c.cp936), c.utf8);
    }
}

TEST(TextConversion, Utf32RoundTripsThroughCp936) {
    for (const auto& c : kCp936Cases) {
        SCOPED_TRACE(c.utf8);
        std::u32string wide = text::ToUtf32(c.cp936);
        EXPECT_EQ(wide, text::Utf8ToUtf32(c.utf8));
        EXPECT_EQ(text::FromUtf32(wide), c.cp936);
        EXPECT_EQ(text::Utf32ToUtf8(wide), c.utf8);
    }
    EXPECT_EQ(text::ToUtf32("\xD5\xFD"), std::u32string(1, U'\u6B63'));  // 正
}

TEST(TextConversion, InvalidCp936BecomesReplacementCharacter) {
    struct Case {
        std::string cp936;
        std::u32string expected;
    } cases[] = {
        {"\xD5", U"\uFFFD"},  // lead byte cut off at the end
        {std::string("a\xFF"
                     "b"),
         U"a\uFFFDb"},               // 0xFF is never a character
        {"\x81\x20x", U"\uFFFD x"},  // trail byte out of range: only the lead is lost
        {"\xD5\xFD\xD5", U"\u6B63\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp936);
        EXPECT_EQ(text::ToUtf32(c.cp936), c.expected);
    }
    EXPECT_EQ(text::ToUtf8("\xD5"), "\xEF\xBF\xBD");
}

TEST(TextConversion, UnmappableOrInvalidUtf8BecomesQuestionMark) {
    EXPECT_EQ(text::FromUtf8("a\xF0\x9F\x98\x80"
                             "b"),
              "a?b");                                  // emoji: not in GBK
    EXPECT_EQ(text::FromUtf8("x\xC3"), "x?");          // cut sequence
    EXPECT_EQ(text::FromUtf8("\xC0\xAF"), "??");       // overlong '/' is not a slash
    EXPECT_EQ(text::FromUtf8("\xED\xA0\x80"), "???");  // surrogate half
}

TEST(TextConversion, StrictFormsMatchTheLenientOnesForValidText) {
    for (const auto& c : kCp936Cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(text::ToUtf8Strict(c.cp936), std::optional<std::string>(c.utf8));
        EXPECT_EQ(text::FromUtf8Strict(c.utf8), std::optional<std::string>(c.cp936));
    }
    // A trail byte in the ASCII range ('\\' here) belongs to its character, not to ASCII.
    EXPECT_EQ(text::ToUtf8Strict("\xB0\x5C"), std::optional<std::string>("\xE7\x99\xA8"));  // U+7668
}

TEST(TextConversion, StrictFormsRefuseWhatHasNoExactCounterpart) {
    const char* badCp936[] = {"\xD5",
                              "a\xFF"
                              "b",
                              "\x81\x20x", "\xD5\xFD\xD5", "\xFE\xFF"};
    for (const char* cp936 : badCp936) {
        SCOPED_TRACE(cp936);
        EXPECT_EQ(text::ToUtf8Strict(cp936), std::nullopt);
    }
    const char* badUtf8[] = {
        "a\xF0\x9F\x98\x80"
        "b",             // emoji: not in GBK
        "\xEA\xB0\x80",  // Hangul syllable: not in GBK
        "\xEF\xBF\xBD",  // the replacement character itself
        "x\xC3",         // cut sequence
        "\xC0\xAF",      // overlong '/'
        "\xED\xA0\x80",  // surrogate half
        "\xB5\xD8",      // code page 936 bytes are not UTF-8
        // Tag characters, which glibc's table writes as no bytes at all: the name would lose them.
        "Quillarn\xF3\xA0\x80\x81.exe",  // U+E0001
        ".\xF3\xA0\x81\xBF./x",          // U+E007F: "../x" once it is gone
        "\xF3\xA0\x80\x80",              // U+E0000
    };
    for (const char* utf8 : badUtf8) {
        SCOPED_TRACE(utf8);
        EXPECT_EQ(text::FromUtf8Strict(utf8), std::nullopt);
    }
}

// The two systems' tables agree on every character of GBK, the euro sign at 0x80 included. They
// differ where GBK has none: Windows reads the user-defined areas (AAA1-AFFE, F8A1-FEFE, A140-A7A0)
// and the cells GBK left empty as private-use characters, glibc's iconv reads no character there.
#ifdef _WIN32
constexpr bool kSystemReadsUserDefinedAreas = true;
#else
constexpr bool kSystemReadsUserDefinedAreas = false;
#endif

TEST(TextConversion, UserDefinedAreasFollowTheSystemsTable) {
    struct Case {
        std::string cp936;
        char32_t privateUse;  // what Windows reads
    } cases[] = {
        {"\xAA\xA1", U'\uE000'},  // first cell of the first user-defined area
        {"\xAF\xFE", U'\uE233'},  // its last
        {"\xF8\xA1", U'\uE234'},  // the second area
        {"\xA1\x40", U'\uE4C6'},  // the third (its trail byte is '@')
        {"\xD7\xFA", U'\uE810'},  // a cell GBK left empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp936);
        const std::string privateUseUtf8 = text::Utf32ToUtf8(std::u32string(1, c.privateUse));
        if (kSystemReadsUserDefinedAreas) {
            EXPECT_EQ(text::ToUtf32(c.cp936), std::u32string(1, c.privateUse));
            EXPECT_EQ(text::ToUtf8Strict(c.cp936), std::optional<std::string>(privateUseUtf8));
            EXPECT_EQ(text::FromUtf8Strict(privateUseUtf8), std::optional<std::string>(c.cp936));
        } else {
            EXPECT_EQ(text::ToUtf32(c.cp936).front(), U'\uFFFD');
            EXPECT_EQ(text::ToUtf8Strict(c.cp936), std::nullopt);
            EXPECT_EQ(text::FromUtf8Strict(privateUseUtf8), std::nullopt);
            EXPECT_EQ(text::FromUtf8(privateUseUtf8), "?");
        }
    }
}

TEST(TextConversion, CharactersWithoutATwoWayFormAreNotCharacters) {
    // Windows writes U+F8F5 as the byte 0xFF, which reads back as no character: a name holding it
    // would not be the same name after the round trip, on any system.
    const char* privateUseF8F5 = "\xEF\xA3\xB5";
    EXPECT_EQ(text::FromUtf8Strict(privateUseF8F5), std::nullopt);
    EXPECT_EQ(text::FromUtf8(privateUseF8F5), "?");
    EXPECT_EQ(text::ToUtf8Strict("\xFF"), std::nullopt);
    EXPECT_EQ(text::FromUtf32(U"a\U0001F600"), "a?");  // beyond the basic plane: never in code page 936
    // glibc writes the tag characters as nothing at all; they get the replacement like any other.
    EXPECT_EQ(text::FromUtf8("Quillarn\xF3\xA0\x80\x81.exe"), "Quillarn?.exe");
    EXPECT_EQ(text::FromUtf32(U".\U000E007F./x"), ".?./x");
}

// UTF-16, the form Windows keeps names in, under the same rules as UTF-8.
TEST(TextConversion, Utf16StrictFormsMatchTheCodePageTable) {
    for (const auto& c : kCp936Cases) {
        SCOPED_TRACE(c.utf8);
        const std::u32string wide = text::Utf8ToUtf32(c.utf8);
        const std::u16string utf16(wide.begin(), wide.end());  // all of them in the basic plane
        EXPECT_EQ(text::ToUtf16Strict(c.cp936), std::optional<std::u16string>(utf16));
        EXPECT_EQ(text::FromUtf16Strict(utf16), std::optional<std::string>(c.cp936));
    }
    EXPECT_EQ(text::ToUtf16Strict("\xB0\x5C"), std::optional<std::u16string>(u"\u7668"));
    EXPECT_EQ(text::ToUtf16Strict("a\xFF"), std::nullopt);
    const std::u16string badUtf16[] = {
        u"a\U0001F600",                          // a pair for an emoji: not in GBK
        u"Quillarn\U000E0001",                   // a pair for a tag character, written as nothing by glibc
        u"\uAC00",                               // Hangul syllable
        u"\uF8F5",                               // written one way only by Windows
        std::u16string{char16_t(0xD800), u'x'},  // a lead surrogate without its trail
        std::u16string{u'x', char16_t(0xDC00)},  // a trail surrogate alone
    };
    for (const std::u16string& utf16 : badUtf16) {
        SCOPED_TRACE(text::Utf32ToUtf8(std::u32string(utf16.begin(), utf16.end())));
        EXPECT_EQ(text::FromUtf16Strict(utf16), std::nullopt);
    }
}

TEST(TextConversion, IsAsciiLooksAtEveryByte) {
    EXPECT_TRUE(text::IsAscii(""));
    EXPECT_TRUE(text::IsAscii("maps/a b.zip\x7F"));
    EXPECT_FALSE(text::IsAscii("a\x80"));
    EXPECT_FALSE(text::IsAscii("\xB5\xD8\xCD\xBC.txt"));
}

TEST(TextTruncate, NeverCutsADoubleByteCharacter) {
    const std::string name = "ab\xD5\xFD\xD4\xDA";  // "ab正在"
    struct Case {
        std::size_t max;
        std::string expected;
    } cases[] = {{0, ""}, {2, "ab"}, {3, "ab"}, {4, "ab\xD5\xFD"}, {5, "ab\xD5\xFD"}, {6, name}, {100, name}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(text::TruncateCp936(name, c.max), c.expected);
    }
}

TEST(TextCompare, CaseInsensitiveForAsciiOnly) {
    EXPECT_TRUE(text::EqualsNoCase("Quillarn.EXE", "quillarn.exe"));
    EXPECT_TRUE(text::EqualsNoCase("", ""));
    EXPECT_FALSE(text::EqualsNoCase("abc", "abcd"));
    EXPECT_LT(text::CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(text::CompareNoCase("b", "A"), 0);
    // 0xB0 0x41 and 0xB0 0x61 are two different GBK characters: their trail bytes must not fold.
    EXPECT_FALSE(text::EqualsNoCase("\xB0\x41", "\xB0\x61"));
    EXPECT_TRUE(text::EqualsNoCase("\xB0\x41Z", "\xB0\x41z"));
}

TEST(TextFormat, PrintfStyle) {
    EXPECT_EQ(text::Format("%s\\%s", "C:\\temp", "a.zip"), "C:\\temp\\a.zip");
    EXPECT_EQ(text::Format("%d KB %u %05.1f %x", -12, 7u, 3.14159, 255), "-12 KB 7 003.1 ff");
    EXPECT_EQ(text::Format("%s", ""), "");
    EXPECT_EQ(text::Format("\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8 %s ", "a.txt"), "\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8 a.txt ");
}

TEST(TextFormat, IsoLengthModifiers) {
    // ISO length modifiers that the printf of Windows' own msvcrt.dll lacks (%zu, %hhd).
    EXPECT_EQ(text::Format("%zu %lld %llu %hhd", std::size_t{1} << 40, -(1LL << 40), ~0ULL, 300),
              "1099511627776 -1099511627776 18446744073709551615 44");
}

TEST(TextFormat, LongOutputIsNotCut) {
    std::string longArg(10000, 'x');
    std::string result = text::Format("[%s]", longArg.c_str());
    ASSERT_EQ(result.size(), longArg.size() + 2);
    EXPECT_EQ(result.front(), '[');
    EXPECT_EQ(result.back(), ']');
    EXPECT_EQ(result.substr(1, longArg.size()), longArg);
}

}  // namespace
