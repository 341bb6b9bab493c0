/*
 * Checks that a blank, control bytes and non-ASCII bytes become %XX in capital hex, while URL
 * punctuation and existing escapes such as %41 stay as they are.
 */
#include "platform/net/curl/UrlText.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeUnsafeUrlBytes, EscapesOnlyWhatCannotGoOutAsIs) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"http://h/a/b.zip?x=1&y=%41", "http://h/a/b.zip?x=1&y=%41"},
        {"http://h/a b", "http://h/a%20b"},
        {"http://h/\t\r\n\x7f", "http://h/%09%0D%0A%7F"},
        {"http://h/\xd6\xd0", "http://h/%D6%D0"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(net::detail::EscapeUnsafeUrlBytes(c.in), c.out) << c.in;
}

}  // namespace
