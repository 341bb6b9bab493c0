/*
 * Makes a randomly named folder inside the site folder and removes it, with its contents, at
 * destruction. Lying inside the site folder keeps it on the same file system, which renaming into
 * place needs.
 */
#include "tools/publish/StagingFolder.h"

#include <random>
#include <sstream>

#include "tools/publish/WriteFailure.h"

namespace publish {

namespace {

std::string RandomSuffix() {
    std::random_device random;
    std::ostringstream text;
    text << std::hex << random() << random();
    return text.str();
}

}  // namespace

StagingFolder::StagingFolder(const std::filesystem::path& siteFolder) {
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::filesystem::path candidate = siteFolder / (".quillarn-publish-" + RandomSuffix());
        std::error_code error;
        // False without an error means the name is already taken by a folder, so another suffix is
        // tried.
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = std::move(candidate);
            return;
        }
        if (error) throw WriteFailure("cannot create a folder in " + siteFolder.string() + ": " + error.message());
    }
    throw WriteFailure("cannot create a staging folder in " + siteFolder.string());
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace publish
