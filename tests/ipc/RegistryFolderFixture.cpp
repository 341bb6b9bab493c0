#include "RegistryFolderFixture.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace ipctest {

void RegistryFolderFixture::SetUp()
{
    std::random_device random;
    folder = std::filesystem::temp_directory_path() / ("quillarn-ipc-test-" + std::to_string(random()));
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    setenv("QUILLARN_WINDOW_DIR", folder.c_str(), 1);
}

void RegistryFolderFixture::TearDown()
{
    unsetenv("QUILLARN_WINDOW_DIR");
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 ignored);
    std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> FolderContents(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ipctest
