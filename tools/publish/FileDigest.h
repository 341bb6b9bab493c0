#pragma once
// The digest text (32 lower-case hexadecimal digits of the MD5) of a file's bytes.
#include <filesystem>
#include <string>

namespace publish {

class FileDigest {
public:
    static std::string Text(const std::filesystem::path& file);  // throws WriteFailure
};

}  // namespace publish
