#pragma once
// A window registry folder of the test process's own (and, unless told otherwise, the
// headless screen), so tests never meet the user's windows or each other's. Call it
// before the display or the registry is first used.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testsupport {

inline void UsePrivateWindowRegistry(const std::string& prefix, bool headless = true)
{
    if (headless)
        setenv("QUILLARN_HEADLESS", "1", 1);
    const auto dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv("QUILLARN_WINDOW_DIR", dir.c_str(), 1);
}

}  // namespace testsupport
