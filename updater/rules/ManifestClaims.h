#pragma once
// The manifest's own claims about itself, read alike by the updater and the release tool: its
// serial number and its expiry time. Both are read exactly as written; whoever takes them from a
// looser source (blanks around an attribute's value) trims first.
#include <cstdint>
#include <optional>
#include <string_view>

namespace rules {

// Decimal digits only (no sign, no blanks), at most 2^64 - 1.
std::optional<std::uint64_t> ParseSerial(std::string_view text);

// Exactly "YYYY-MM-DDThh:mm:ssZ" naming a real UTC date, hour 0-23, minute 0-59, second 0-60
// (a leap second counts as the first of the next minute); seconds since 1970-01-01 UTC.
std::optional<std::int64_t> ParseUtcTime(std::string_view text);

}  // namespace rules
