/*
 * Gives the fuzz targets a private folder to work in, ways to fill, list and clear it, and one way
 * to stop when a check fails. The folder belongs to a function-local static, so the first request
 * makes it and the static's destructor clears it through RemoveTree. Walking and removing trees
 * report errors through error codes, while a folder that can't be made or a file that can't be
 * written ends in Fail.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace fuzz {
namespace {

namespace sfs = std::filesystem;

struct Scratch {
    Scratch() {
        std::string pattern = (sfs::temp_directory_path() / "quillarn-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the
        // real folder name afterwards.
        if (!mkdtemp(pattern.data())) Fail("cannot make a scratch folder");
        path = pattern;
    }
    ~Scratch() { RemoveTree(path); }
    std::string path;
};

}  // namespace

const std::string& ScratchFolder() {
    static Scratch scratch;
    return scratch.path;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed open also leaves the stream in a failed state, so this one test covers both open
    // and write.
    if (!out) Fail("cannot write", path);
}

std::vector<std::string> TreeOf(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (auto it = sfs::recursive_directory_iterator(folder, error);
         !error && it != sfs::recursive_directory_iterator(); it.increment(error)) {
        std::string relative = it->path().lexically_relative(folder).generic_string();
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise be listed as a folder.
        if (it->is_symlink())
            relative += " -> link";
        else if (it->is_directory())
            relative += '/';
        paths.push_back(relative);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string Describe(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += "\"" + path + "\"\n";
    return text;
}

void RemoveTree(const std::string& folder) {
    std::error_code ignored;
    // Read-only entries an archive made must not stop the clean-up.
    for (auto it = sfs::recursive_directory_iterator(folder, ignored);
         !ignored && it != sfs::recursive_directory_iterator(); it.increment(ignored))
        if (!it->is_symlink()) sfs::permissions(it->path(), sfs::perms::owner_all, sfs::perm_options::add, ignored);
    ignored.clear();
    sfs::remove_all(folder, ignored);
}

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace fuzz
