/*
 * Turns the manifest's serial and expiry texts into numbers, giving nullopt for text that breaks
 * the form or the range. ParseUtcTime checks the shape first, so Number can read digits at fixed
 * offsets without checks of its own.
 */
#include "updater/rules/ManifestClaims.h"

#include <chrono>

namespace rules {

namespace {

// Here d stands for any digit; other characters must match exactly.
constexpr std::string_view kUtcForm = "dddd-dd-ddTdd:dd:ddZ";
constexpr int kLastSecond = 60;  // a leap second

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool HasUtcForm(std::string_view text) {
    if (text.size() != kUtcForm.size()) return false;
    for (std::size_t i = 0; i < kUtcForm.size(); ++i)
        if (kUtcForm[i] == 'd' ? !IsDigit(text[i]) : text[i] != kUtcForm[i]) return false;
    return true;
}

// Digits already checked by HasUtcForm.
int Number(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

}  // namespace

std::optional<std::uint64_t> ParseSerial(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        const std::uint64_t digit = std::uint64_t(c - '0');
        // Tests for overflow before multiplying. After 1844674407370955161 a final 5 still fits
        // and gives 2^64 - 1, but a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::int64_t> ParseUtcTime(std::string_view text) {
    using namespace std::chrono;
    if (!HasUtcForm(text)) return std::nullopt;
    const year_month_day date{year(Number(text, 0, 4)), month(unsigned(Number(text, 5, 2))),
                              day(unsigned(Number(text, 8, 2)))};
    const int hour = Number(text, 11, 2);
    const int minute = Number(text, 14, 2);
    const int second = Number(text, 17, 2);
    // date.ok() refuses days such as 2023-02-29. A second of 60 passes and carries over in the
    // sum: 23:59:60 becomes 00:00:00 of the next day.
    if (!date.ok() || hour > 23 || minute > 59 || second > kLastSecond) return std::nullopt;
    return (sys_days(date) + hours(hour) + minutes(minute) + seconds(second)).time_since_epoch().count();
}

}  // namespace rules
