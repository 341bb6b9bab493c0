#include "platform/net/RetryAfter.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace net {

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool IsAllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now) {
    value = Trimmed(value);
    if (value.empty()) return std::nullopt;
    if (IsAllDigits(value)) {
        std::uint64_t seconds = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // A number too large for any clock is still "a very long wait"; callers cap it anyway.
        if (error == std::errc::result_out_of_range)
            seconds = std::numeric_limits<std::uint32_t>::max();
        else if (error != std::errc() || end != value.data() + value.size())
            return std::nullopt;
        return std::chrono::seconds(std::min<std::uint64_t>(seconds, std::numeric_limits<std::uint32_t>::max()));
    }
    // libcurl reads the three date forms HTTP allows (and a few more a server might send).
    const time_t date = curl_getdate(std::string(value).c_str(), nullptr);
    if (date == -1) return std::nullopt;
    const auto wait =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::from_time_t(date) - now);
    return std::max(wait, std::chrono::seconds(0));
}

}  // namespace net
