#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace ipctest {

// Points the registry at a fresh private folder for the test's duration.
class RegistryFolderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    testsupport::TempFolder m_temp;
    std::filesystem::path folder;
};

// Files in the registry folder (names only), sorted.
std::vector<std::string> FolderContents(const std::filesystem::path& folder);

}  // namespace ipctest
