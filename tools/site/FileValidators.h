#pragma once
// What a reply says about the version of a file it serves: a strong entity tag (the file's
// length and modification time to the nanosecond) and the Last-Modified date, so that a client
// can continue a download with Range and If-Range.
#include <cstdint>
#include <filesystem>
#include <string>

namespace site {

class FileValidators {
public:
    // Of the file as it is now; empty values when its time cannot be read.
    static FileValidators Of(const std::filesystem::path& file, std::uint64_t size);

    const std::string& ETag() const { return m_etag; }
    const std::string& LastModified() const { return m_lastModified; }

    // Whether an If-Range value names this version: the very same strong tag, or exactly the
    // Last-Modified date. Anything else (a weak tag, another tag or date) asks for the whole.
    bool Matches(const std::string& ifRange) const;

private:
    std::string m_etag;
    std::string m_lastModified;
};

}  // namespace site
