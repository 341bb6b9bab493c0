#pragma once
// The wait a server asks for before the next try (Retry-After).
#include <chrono>
#include <optional>
#include <string_view>

namespace net {

// A number of seconds ("120") or an HTTP date, which counts from `now` (a date already past
// is no wait). nullopt for a value that is neither.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now);

}  // namespace net
