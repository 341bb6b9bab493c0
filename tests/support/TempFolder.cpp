#include "tests/support/TempFolder.h"

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// A short name: window registry sockets are made below test folders and their names must
// fit a socket address.
std::string RandomFolderName(std::mt19937& generator) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
    std::string name = "qt-";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(generator)];
    return name;
}

// create_directory reports false for a folder that was already there, so a name another
// process picked at the same moment is never shared.
std::filesystem::path MakeFreshFolder(const std::filesystem::path& parent) {
    std::mt19937 generator(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = parent / RandomFolderName(generator);
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) return candidate;
        if (error) break;
    }
    throw std::runtime_error("cannot make a temporary folder in " + parent.string());
}

}  // namespace

TempFolder::TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}

TempFolder::TempFolder(const std::filesystem::path& parent) {
    const std::filesystem::path made = MakeFreshFolder(parent);
    // Only the owner may look inside, as with any private temporary folder.
    std::error_code ignored;
    std::filesystem::permissions(made, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 ignored);
    // Canonical, so paths a program reports back compare equal to the ones a test builds.
    m_path = std::filesystem::canonical(made);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Folders a test made read-only or closed (this one included) must not keep their
    // contents from being removed.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // A program a test started may still be writing here for a moment.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
        if (!error) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace testsupport
