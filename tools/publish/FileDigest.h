#pragma once
// The digest texts of a file's bytes, both worked out in one read: the MD5 the manifest's key
// has always carried and the SHA-256 that newer updaters check as well.
#include <filesystem>
#include <string>

#include "tools/publish/ManifestItem.h"

namespace publish {

struct FileDigests {
    std::string md5;     // 32 lower-case hexadecimal digits
    std::string sha256;  // 64 lower-case hexadecimal digits
};

class FileDigest {
public:
    static FileDigests Of(const std::filesystem::path& file);  // throws WriteFailure

    // The manifest's line for a file exactly as the site serves it. Throws Refusal for a file of
    // 4 GiB or more (the manifest's size is a 32-bit number), WriteFailure when it cannot be read.
    static ManifestItem Describe(const std::string& name, const std::filesystem::path& served);
};

}  // namespace publish
