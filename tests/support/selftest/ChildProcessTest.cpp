// The shared child process: arguments reach the program exactly as given, its two outputs are
// captured apart, its exit code is reported, and lines can be read while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace {

using testsupport::ChildProcess;

// As the cases below use it, the program takes its exit code first, then lines for standard output
// and, after "--", lines for standard error.
const std::string kEcho = QUILLARN_SUPPORT_ECHO;

TEST(ChildProcess, ArgumentsArriveUnchanged) {
    // Spaces, quotes, backslashes, variables and wildcards are what a shell or command-line
    // quoting could alter on the way.
    const std::vector<std::string> awkward = {"two words", "\"quoted\"", "back\\slash\\", "trailing \\\"", "$HOME",
                                              "a&b|c>d", "%PATH%", "*"};
    std::vector<std::string> args = {"0"};
    args.insert(args.end(), awkward.begin(), awkward.end());
    const ChildProcess::Result result = ChildProcess::Run(kEcho, args);
    std::string expected;
    for (const std::string& line : awkward) expected += line + "\n";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Text-mode output on Windows ends lines with CR LF.
    std::string out = result.out;
    // Erasing the CR leaves at on the LF, so the search goes on from there: "a\r\nb" becomes
    // "a\nb".
    for (std::size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at)) out.erase(at, 1);
    EXPECT_EQ(out, expected);
}

TEST(ChildProcess, OutputAndErrorAreKeptApartWithTheExitCode) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {{"0"}, 0, "", ""},
        {{"3", "out", "--", "err"}, 3, "out", "err"},
        {{"7", "--", "only error"}, 7, "", "only error"},
    };
    for (const Case& c : cases) {
        ChildProcess::Result result = ChildProcess::Run(kEcho, c.args);
        // Drops the line ends, so "out\n" or "out\r\n" matches "out"; the empty check protects
        // back() when nothing was printed.
        for (std::string* text : {&result.out, &result.err})
            while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
        // The argument count (1, 4 or 3) tells which case failed.
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.size();
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// Two lines are taken one by one, so Wait must return only the third, with its line end.
TEST(ChildProcess, LinesAreReadInOrderAndTheRestComesWithWait) {
    ChildProcess child(kEcho, {"0", "first", "second", "third"});
    EXPECT_EQ(child.ReadLine(), "first");
    EXPECT_EQ(child.ReadLine(), "second");
    const ChildProcess::Result rest = child.Wait();
    EXPECT_EQ(rest.exitCode, 0);
    EXPECT_TRUE(rest.out == "third\n" || rest.out == "third\r\n") << rest.out;
    // Wait moved the offset to the end and stored the exit code, so nothing is left and no waiting
    // is needed.
    EXPECT_EQ(child.ReadLine(std::chrono::seconds(0)), std::nullopt);
}

}  // namespace
