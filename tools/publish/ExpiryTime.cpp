#include "tools/publish/ExpiryTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "updater/rules/ManifestClaims.h"

namespace publish {

namespace {

constexpr std::string_view kLeapSecond = "60";
constexpr std::size_t kSecondsAt = 17;
constexpr std::size_t kMostRelativeDigits = 6;  // a million days still fits the manifest's form
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerDay = 24 * kSecondsPerHour;

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Updaters take a leap second ("...:60Z") as the first second of the next minute; the tool
// publishes only the form that every reader takes for the instant it names.
std::optional<std::int64_t> ExpiryTime::Parse(std::string_view text) {
    if (text.size() > kSecondsAt && text.substr(kSecondsAt, kLeapSecond.size()) == kLeapSecond) return std::nullopt;
    return rules::ParseUtcTime(text);
}

std::optional<std::int64_t> ExpiryTime::Resolve(std::string_view text, std::int64_t now) {
    if (!text.starts_with('+')) return Parse(text);
    const std::string_view digits = text.substr(1, text.size() < 2 ? 0 : text.size() - 2);
    if (digits.empty() || digits.size() > kMostRelativeDigits || !AllDigits(digits)) return std::nullopt;
    const char unit = text.back();
    if (unit != 'd' && unit != 'h') return std::nullopt;
    const std::int64_t count = std::stoll(std::string(digits));
    return now + count * (unit == 'd' ? kSecondsPerDay : kSecondsPerHour);
}

std::string ExpiryTime::Format(std::int64_t unixSeconds) {
    using namespace std::chrono;
    const sys_seconds when{seconds(unixSeconds)};
    const sys_days day = floor<days>(when);
    const year_month_day date(day);
    const hh_mm_ss<seconds> time(when - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    return text;
}

}  // namespace publish
