#pragma once
// The digest texts of a file's bytes, both worked out in one read: the MD5 the manifest's key
// has always carried and the SHA-256 that newer updaters check as well.
#include <filesystem>
#include <string>

namespace publish {

struct FileDigests {
    std::string md5;     // 32 lower-case hexadecimal digits
    std::string sha256;  // 64 lower-case hexadecimal digits
};

class FileDigest {
public:
    static FileDigests Of(const std::filesystem::path& file);  // throws WriteFailure
};

}  // namespace publish
