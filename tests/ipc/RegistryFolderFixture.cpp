#include "RegistryFolderFixture.h"

#include <algorithm>
#include <cstdlib>

namespace ipctest {

void RegistryFolderFixture::SetUp() {
    folder = m_temp.Path();
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    setenv("QUILLARN_WINDOW_DIR", folder.c_str(), 1);
}

void RegistryFolderFixture::TearDown() { unsetenv("QUILLARN_WINDOW_DIR"); }

std::vector<std::string> FolderContents(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ipctest
