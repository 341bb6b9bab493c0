#include "tools/site/FileValidators.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace site {

namespace {

// An HTTP date: "Wed, 01 Jan 2025 10:00:00 GMT".
std::string HttpDate(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) return {};
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return std::string(text, length);
}

}  // namespace

FileValidators FileValidators::Of(const std::filesystem::path& file, std::uint64_t size) {
    std::error_code error;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(file, error);
    if (error) return {};
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    FileValidators validators;
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(nanoseconds));
    validators.m_etag = tag;
    validators.m_lastModified = HttpDate(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(modified)));
    return validators;
}

bool FileValidators::Matches(const std::string& ifRange) const {
    if (ifRange.empty()) return false;
    if (ifRange.front() == '"') return !m_etag.empty() && ifRange == m_etag;
    return !m_lastModified.empty() && ifRange == m_lastModified;
}

}  // namespace site
