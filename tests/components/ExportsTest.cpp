// Each library's dynamic symbol table offers its factory and nothing else of ours: no
// class, no helper, no instantiated template of the C++ library.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ComponentLibrary.h"
#include "tests/support/ChildProcess.h"

namespace component_test {
namespace {

// Names of the defined dynamic symbols, or nothing when nm could not be run.
std::vector<std::string> DefinedDynamicSymbols(const std::string& library, bool& ran) {
    const testsupport::ChildProcess::Result listing =
        testsupport::ChildProcess::Run("/usr/bin/nm", {"-D", "--defined-only", library});
    ran = listing.exitCode == 0;
    std::vector<std::string> names;
    std::istringstream lines(listing.out);
    for (std::string text; std::getline(lines, text);) {
        while (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        const size_t lastSpace = text.rfind(' ');
        names.push_back(lastSpace == std::string::npos ? text : text.substr(lastSpace + 1));
    }
    return names;
}

class ExportsTest : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(ExportsTest, OnlyTheFactoryIsExported) {
    bool ran = false;
    const std::vector<std::string> names = DefinedDynamicSymbols(ComponentLibrary::PathOf(GetParam().first), ran);
    if (!ran) {
        GTEST_SKIP() << "nm is not available";
    }
    EXPECT_EQ(names, std::vector<std::string>{GetParam().second});
}

INSTANTIATE_TEST_SUITE_P(Libraries, ExportsTest,
                         testing::Values(std::make_pair("libTessamont.so", "CreateTessamontManager"),
                                         std::make_pair("libCompanion.so", "CreateCompanionManager")),
                         [](const auto& info) {
                             return std::string(info.param.first).find("Tessamont") != std::string::npos ? "Tessamont"
                                                                                                         : "Companion";
                         });

}  // namespace
}  // namespace component_test
