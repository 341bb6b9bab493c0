#pragma once
// A window registry folder of the test process's own (and, unless told otherwise, the
// headless screen), so tests never meet the user's windows or each other's. Call it
// before the display or the registry is first used; the folder goes when the process ends.
// On Windows the system's own window list is the registry: only the screen choice applies.
#include <filesystem>
#include <string>

#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"

namespace testsupport {

#ifdef _WIN32

inline void UsePrivateWindowRegistry(const std::string&, bool headless = true) {
    if (headless) SetEnvironment("QUILLARN_HEADLESS", "1");
}

#else

inline void UsePrivateWindowRegistry(const std::string& name, bool headless = true) {
    if (headless) SetEnvironment("QUILLARN_HEADLESS", "1");
    static const TempFolder registries;
    const auto dir = registries / name;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    SetEnvironment("QUILLARN_WINDOW_DIR", dir.string());
}

#endif

}  // namespace testsupport
