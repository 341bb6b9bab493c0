// Each library's export table offers its factory and nothing else of ours: no class, no
// helper, no instantiated template of the C++ library, no symbol of a static library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComponentLibrary.h"
#include "ExportedNames.h"

namespace component_test {
namespace {

class ExportsTest : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(ExportsTest, OnlyTheFactoryIsExported) {
    std::string why;
    const auto names = ExportedNames(GetParam().first, &why);
    ASSERT_TRUE(names.has_value()) << why;
    EXPECT_EQ(*names, std::vector<std::string>{GetParam().second});
}

INSTANTIATE_TEST_SUITE_P(Libraries, ExportsTest,
                         testing::Values(std::make_pair(kTessamontLibrary, "CreateTessamontManager"),
                                         std::make_pair(kCompanionLibrary, "CreateCompanionManager")),
                         [](const auto& info) {
                             return std::string(info.param.second) == "CreateTessamontManager" ? "Tessamont"
                                                                                                : "Companion";
                         });

}  // namespace
}  // namespace component_test
