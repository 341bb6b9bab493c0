#pragma once
// The manifest's expiry date: exactly "YYYY-MM-DDThh:mm:ssZ", a real UTC date and time.
#include <cstdint>
#include <optional>
#include <string_view>

namespace publish {

class ExpiryTime {
public:
    // Seconds since 1970-01-01 UTC; nullopt when the text has another form or names no real time.
    static std::optional<std::int64_t> Parse(std::string_view text);
};

}  // namespace publish
