// Which rule a name breaks first: the release tool reports exactly that one, so the order counts
// as much as the verdict.
#include <gtest/gtest.h>

#include <string>

#include "updater/rules/NameSafety.h"

namespace {

using rules::UnsafeName;

TEST(NameSafety, FirstBrokenRule) {
    struct Case {
        std::string name;
        UnsafeName expected;
    } cases[] = {
        {"", UnsafeName::kEmpty},
        {"/x", UnsafeName::kAbsolute},
        {"\\x", UnsafeName::kAbsolute},
        {"/../a:b", UnsafeName::kAbsolute},  // absolute before ".." before colon
        {"..", UnsafeName::kDotDotComponent},
        {"a/..", UnsafeName::kDotDotComponent},
        {"a\\..\\b", UnsafeName::kDotDotComponent},
        {"../a:b", UnsafeName::kDotDotComponent},
        {"\xB0\\..", UnsafeName::kDotDotComponent},  // 0x5C counts as a separator even after a lead byte
        {"C:x", UnsafeName::kColon},
        {"ab:c", UnsafeName::kColon},
        {"x:", UnsafeName::kColon},
        {"x", UnsafeName::kNone},
        {"a..b", UnsafeName::kNone},
        {"..a/b..", UnsafeName::kNone},
        {"x/.../y", UnsafeName::kNone},
        {"a/./b", UnsafeName::kNone},
        {"dir/", UnsafeName::kNone},
        {".", UnsafeName::kNone},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::FindUnsafeName(c.name), c.expected) << '"' << c.name << '"';
}

// Destination folders are judged alike on both OSes, so a Windows path given on Linux (or the
// reverse) is never taken for a relative one and created below the current folder.
TEST(NameSafety, AbsolutePathsFromEitherSystem) {
    struct Case {
        std::string path;
        bool absolute;
    } cases[] = {
        {"/home/player/game", true},
        {"\\\\server\\share\\game", true},
        {"//server/share/game", true},
        {"\\game", true},  // the root of the current drive
        {"C:\\game", true},
        {"c:/game", true},
        {"Z:/", true},
        {"C:game", false},  // relative to that drive's current folder
        {"C:", false},
        {"1:/game", false},
        {"\xB5\xD8:/game", false},  // a double-byte character is no drive letter
        {"game/C:/x", false},
        {"", false},
        {"game", false},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::IsAbsolutePath(c.path), c.absolute) << '"' << c.path << '"';
}

TEST(NameSafety, PartsOnTheirOwn) {
    EXPECT_FALSE(rules::IsAbsolute(""));
    EXPECT_TRUE(rules::IsAbsolute("/"));
    EXPECT_FALSE(rules::IsAbsolute("a/"));
    EXPECT_FALSE(rules::HasDotDotComponent(""));
    EXPECT_TRUE(rules::HasDotDotComponent("a/../"));
    EXPECT_FALSE(rules::HasDotDotComponent("a/.../"));
}

}  // namespace
