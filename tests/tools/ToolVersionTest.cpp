// Every tool answers --version with its name and the kit's version, and does nothing else: the
// site server serves nothing, the pictures tool writes no folder named "--version".
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

TEST(ToolVersion, EachToolPrintsItsVersionAndTouchesNothing) {
    std::istringstream tools(QUILLARN_VERSIONED_TOOLS);  // the tools of this build, ',' between them
    int answered = 0;
    for (std::string tool; std::getline(tools, tool, ',');) {
        SCOPED_TRACE(tool);
        testsupport::TempFolder folder;
        const testsupport::ChildProcess::Result result = testsupport::ChildProcess::Run(
            std::string(QUILLARN_BIN_DIR) + "/" + tool, {"--version"}, folder.Path().string());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, tool + " " + QUILLARN_VERSION + "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(testsupport::FolderNames(folder.Path()), std::set<std::string>{});
        ++answered;
    }
    EXPECT_GT(answered, 0);
}

}  // namespace
