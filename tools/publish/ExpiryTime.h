#pragma once
// The manifest's expiry date: exactly "YYYY-MM-DDThh:mm:ssZ", a real UTC date and time; on the
// command line also a time from now, "+<days>d" or "+<hours>h".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace publish {

class ExpiryTime {
public:
    // Seconds since 1970-01-01 UTC; nullopt when the text has another form or names no real time.
    static std::optional<std::int64_t> Parse(std::string_view text);
    // Parse, or now plus the days or hours of "+30d" / "+12h" (1 to 6 digits).
    static std::optional<std::int64_t> Resolve(std::string_view text, std::int64_t now);
    // The manifest's form of a time from 1970 to 9999.
    static std::string Format(std::int64_t unixSeconds);
};

}  // namespace publish
