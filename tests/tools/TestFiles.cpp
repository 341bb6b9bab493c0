/*
 * Writes and reads whole files in binary mode, so bytes and line endings stay unchanged, and
 * throws std::runtime_error when a file cannot be opened or written.
 */
#include "tests/tools/TestFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace toolstest {

void WriteFile(const std::filesystem::path& file, const std::string& content)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream output(file, std::ios::binary | std::ios::trunc);
    output.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Catches a failed open as well, since writing to an unopened stream also leaves it in a
    // failed state.
    if (!output)
        throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream input(file, std::ios::binary);
    if (!input)
        throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

}  // namespace toolstest
