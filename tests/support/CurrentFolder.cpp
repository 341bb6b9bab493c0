/*
 * Remembers the current folder before switching and goes back to it on destruction.
 */
#include "tests/support/CurrentFolder.h"

namespace testsupport {

CurrentFolder::CurrentFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
    // A destructor must not throw.
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

}  // namespace testsupport
