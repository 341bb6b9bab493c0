/*
 * Builds the two values that name a file's version and compares them with a client's If-Range
 * value. Both come from one reading of the modification time, so they describe the same moment;
 * the length is the caller's. When the time cannot be read, both stay empty and Matches is false
 * for every value.
 */
#include "tools/site/FileValidators.h"

#include <chrono>
#include <cstdio>
#include <system_error>

namespace site {

namespace {

// An HTTP date: "Wed, 01 Jan 2025 10:00:00 GMT", worked out with the C++ calendar (the same on
// every system, and with no shared state between the server's threads).
std::string HttpDate(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // floor rounds towards the past, so times before 1970 also get the right day and a time of day
    // that is not negative.
    const sys_days day = floor<days>(when);
    const year_month_day date(day);
    const hh_mm_ss<seconds> time(floor<seconds>(when) - day);
    char text[40];
    const int length =
        std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDays[weekday(day).c_encoding()],
                      unsigned(date.day()), kMonths[unsigned(date.month()) - 1], int(date.year()),
                      int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()));
    return length > 0 ? std::string(text, std::size_t(length)) : std::string();
}

}  // namespace

FileValidators FileValidators::Of(const std::filesystem::path& file, std::uint64_t size) {
    std::error_code error;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(file, error);
    if (error) return {};
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    FileValidators validators;
    char tag[64];
    // A length of 1234 bytes starts the tag with 4d2. The count may be negative, as the file
    // clock's epoch varies between libraries; the cast still gives equal times equal tags.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(nanoseconds));
    validators.m_etag = tag;
    validators.m_lastModified = HttpDate(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(modified)));
    return validators;
}

bool FileValidators::Matches(const std::string& ifRange) const {
    if (ifRange.empty()) return false;
    // A weak tag begins with W, so it is compared with the date and fails.
    if (ifRange.front() == '"') return !m_etag.empty() && ifRange == m_etag;
    return !m_lastModified.empty() && ifRange == m_lastModified;
}

}  // namespace site
