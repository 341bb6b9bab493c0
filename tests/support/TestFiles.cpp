/*
 * Reads and writes whole files in binary mode, so no line ending is translated, and turns maps
 * into folder trees and back. MakeTree and ReadTree share one key form, with '/' between names and
 * at the end of a folder, so a tree found on disk can be compared with an expected one.
 */
#include "tests/support/TestFiles.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace testsupport {

std::filesystem::path WriteFile(const std::filesystem::path& file, std::string_view content) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream output(file, std::ios::binary | std::ios::trunc);
    output.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so the check below also catches a write that fails only then.
    output.close();
    if (!output) throw std::runtime_error("cannot write " + file.string());
    return file;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& file) {
    // An error while looking counts as absent and does not throw.
    std::error_code unknown;
    if (!std::filesystem::exists(file, unknown)) return std::nullopt;
    return ReadFile(file);
}

void MakeTree(const std::filesystem::path& root, const FileTree& tree) {
    for (const auto& [name, content] : tree) {
        if (name.ends_with('/'))
            std::filesystem::create_directories(root / name);
        else
            WriteFile(root / name, content);
    }
}

// Parent folders get entries of their own: a lone file a/b.txt gives both "a/" and "a/b.txt".
FileTree ReadTree(const std::filesystem::path& root) {
    FileTree tree;
    if (!std::filesystem::is_directory(root)) return tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
        if (entry.is_directory())
            tree[name + "/"] = "";
        else
            tree[name] = ReadFile(entry.path());
    }
    return tree;
}

std::set<std::string> FolderNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    // Keeps the low 8 bits of each draw; mt19937 yields the same sequence for a seed on every
    // platform.
    for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
    return bytes;
}

}  // namespace testsupport
