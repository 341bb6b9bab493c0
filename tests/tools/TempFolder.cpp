/*
 * Creates a randomly named folder below the system's temporary directory on construction, and
 * removes it with its contents on destruction, ignoring errors.
 */
#include "tests/tools/TempFolder.h"

#include <random>
#include <sstream>
#include <stdexcept>

namespace toolstest {

TempFolder::TempFolder()
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::ostringstream name;
        name << "quillarn-tools-" << std::hex << random() << random();
        std::filesystem::path candidate = std::filesystem::temp_directory_path() / name.str();
        // Returns false when the folder already exists, so another test's folder is not taken over
        // and the next attempt draws a new name.
        if (std::filesystem::create_directory(candidate)) {
            m_path = std::filesystem::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Read-only folders made by a test must not keep their contents from being removed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are left out because permissions follows them and would change a folder elsewhere.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace toolstest
