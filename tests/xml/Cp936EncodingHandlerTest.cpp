// The code page 936 converter as libxml2 calls it: in blocks, with limited room, and with a
// character cut off at the end of a block.
#include <gtest/gtest.h>
#include <libxml/encoding.h>

#include <string>

#include "platform/xml/Document.h"

namespace {

struct Conversion {
    int result;
    int consumed;
    std::string produced;
};

xmlCharEncodingHandler* RegisteredHandler() {
    xml::Document::Parse("<a/>");  // the first parse registers it
    return xmlFindCharEncodingHandler("GBK");
}

Conversion Convert(xmlCharEncodingInputFunc convert, const std::string& in, int room) {
    std::string out(static_cast<std::size_t>(room), '\0');
    int inLength = static_cast<int>(in.size());
    int outLength = room;
    int result = convert(reinterpret_cast<unsigned char*>(out.data()), &outLength,
                         reinterpret_cast<const unsigned char*>(in.data()), &inLength);
    out.resize(static_cast<std::size_t>(outLength));
    return {result, inLength, out};
}

constexpr int kFailed = -2;

TEST(Cp936EncodingHandler, ReadsWholeCharactersAndStopsWhereTheInputOrRoomEnds) {
    xmlCharEncodingHandler* handler = RegisteredHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->input, nullptr);
    struct Case {
        std::string in;
        int room;
        int result;  // kFailed, or >= 0 for success (0 when nothing fitted)
        int consumed;
        std::string produced;
    } cases[] = {
        {"a\xD5\xFD", 64, 4, 3, "a\xE6\xAD\xA3"},
        {"\xD5\xFD\xD5", 64, 3, 2, "\xE6\xAD\xA3"},   // the cut lead byte waits for the next block
        {"\xD5", 64, 0, 0, ""},                         // nothing whole yet: not a failure
        {"\xD5\xFD", 2, 0, 0, ""},                      // no room for the character: not a failure
        {"ab\xD5\xFD", 3, 2, 2, "ab"},
        {"\x80", 3, 3, 1, "\xE2\x82\xAC"},             // the euro sign
        {"a\xFF" "b", 64, kFailed, 1, "a"},            // stops exactly at the byte that is no text
        {"\xD5\xFD\x81\x20", 64, kFailed, 2, "\xE6\xAD\xA3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Conversion done = Convert(handler->input, c.in, c.room);
        if (c.result == kFailed) {
            EXPECT_EQ(done.result, kFailed);
        } else {
            EXPECT_GE(done.result, 0);
        }
        EXPECT_EQ(done.consumed, c.consumed);
        EXPECT_EQ(done.produced, c.produced);
    }
}

TEST(Cp936EncodingHandler, WritesCodePage936AndStopsAtACharacterItHasNot) {
    xmlCharEncodingHandler* handler = RegisteredHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(handler->output, nullptr);
    Conversion whole = Convert(handler->output, "a\xE6\xAD\xA3", 64);
    EXPECT_GE(whole.result, 0);
    EXPECT_EQ(whole.consumed, 4);
    EXPECT_EQ(whole.produced, "a\xD5\xFD");
    Conversion cut = Convert(handler->output, "\xE6\xAD\xA3\xE6\xAD", 64);
    EXPECT_GE(cut.result, 0);
    EXPECT_EQ(cut.consumed, 3);
    // An emoji has no code page 936 form: libxml2 writes a character reference for it.
    Conversion emoji = Convert(handler->output, "x\xF0\x9F\x98\x80", 64);
    EXPECT_EQ(emoji.result, kFailed);
    EXPECT_EQ(emoji.consumed, 1);
    EXPECT_EQ(emoji.produced, "x");
}

TEST(Cp936EncodingHandler, TheNamesOfCodePage936FindIt) {
    xmlCharEncodingHandler* handler = RegisteredHandler();
    for (const char* name : {"gbk", "GB2312", "cp936", "Windows-936"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(xmlFindCharEncodingHandler(name), handler);
    }
}

}  // namespace
