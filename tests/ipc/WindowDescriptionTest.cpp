/*
 * Checks the text form in which a window is described, by a round trip through the formatter and
 * the parser and by texts the parser must refuse. The text has a version line first and then one
 * line for each field, so characters that would break a line have to be escaped.
 */
#include "platform/ipc/posix/WindowDescription.h"

#include <gtest/gtest.h>

namespace {

using ipc::detail::FormatDescription;
using ipc::detail::ParseDescription;
using ipc::detail::WindowDescription;

TEST(WindowDescription, EveryFieldSurvivesFormatAndParse) {
    WindowDescription d;
    d.pid = 4242;
    d.className = "QVXOrrinvaleClass";
    // A raw line break would end the field early, and a literal "%41" must not come back as "A",
    // so the percent sign needs escaping too.
    d.titleUtf8 = "line\nbreak %41 \r\t 自动更新";
    d.visible = true;
    // Too large and too fine for a double to hold exactly; any detour through floating point would
    // change the last digits.
    d.registeredNs = 1734355200123456789ull;
    std::optional<WindowDescription> back = ParseDescription(FormatDescription(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pid, d.pid);
    EXPECT_EQ(back->className, d.className);
    EXPECT_EQ(back->titleUtf8, d.titleUtf8);
    EXPECT_EQ(back->visible, d.visible);
    EXPECT_EQ(back->registeredNs, d.registeredNs);
}

TEST(WindowDescription, MalformedTextIsRefused) {
    const std::string good = "quillarn-window 1\npid 12\nregistered 5\nvisible 0\nclass C\ntitle T\n";
    // The good text must parse, or the refusals below would prove nothing.
    ASSERT_TRUE(ParseDescription(good));
    ASSERT_TRUE(ParseDescription(good + "future field\n")) << "unknown fields are for later versions";
    // After the empty text, each entry departs from the good one in one place: another version, a
    // pid that is missing, zero, negative, followed by a letter or beyond 32 bits, a visible value
    // other than 0 or 1, an escape with a bad or missing hex digit, no final line break, and a
    // title line without a value.
    const char* bad[] = {
        "",
        "quillarn-window 2\npid 12\nregistered 5\nvisible 0\nclass C\ntitle T\n",
        "quillarn-window 1\nregistered 5\nvisible 0\nclass C\ntitle T\n",
        "quillarn-window 1\npid 0\nregistered 5\nvisible 0\nclass C\ntitle T\n",
        "quillarn-window 1\npid -3\nregistered 5\nvisible 0\nclass C\ntitle T\n",
        "quillarn-window 1\npid 12x\nregistered 5\nvisible 0\nclass C\ntitle T\n",
        "quillarn-window 1\npid 99999999999\nregistered 5\nvisible 0\nclass C\ntitle T\n",
        "quillarn-window 1\npid 12\nregistered 5\nvisible 2\nclass C\ntitle T\n",
        "quillarn-window 1\npid 12\nregistered 5\nvisible 0\nclass C\ntitle %G1\n",
        "quillarn-window 1\npid 12\nregistered 5\nvisible 0\nclass C\ntitle %4\n",
        "quillarn-window 1\npid 12\nregistered 5\nvisible 0\nclass C\ntitle T",
        "quillarn-window 1\npid 12\nregistered 5\nvisible 0\nclass C\ntitle-without-value\n",
    };
    for (const char* text : bad) EXPECT_FALSE(ParseDescription(text)) << text;
}

}  // namespace
