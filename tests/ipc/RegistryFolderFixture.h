#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc/WindowInfo.h"
#include "tests/support/TempFolder.h"

namespace ipctest {

// Points the registry at a fresh private folder for the test's duration (POSIX; on Windows the
// registry is the desktop's window list, and the tests pick out their own windows).
class RegistryFolderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    testsupport::TempFolder m_temp;
    std::filesystem::path folder;
};

// Files in the registry folder (names only), sorted.
std::vector<std::string> FolderContents(const std::filesystem::path& folder);

// The listed window with that endpoint.
std::optional<ipc::WindowInfo> Listed(const std::string& endpoint);

// Polls until the condition holds; false when it did not within a generous bound (a guard
// against a hanging test, not a measurement).
bool Eventually(const std::function<bool()>& condition);

}  // namespace ipctest
