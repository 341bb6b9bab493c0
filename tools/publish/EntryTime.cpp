/*
 * Turns the variable's text into a checked number of seconds, or gives the earliest time when
 * there is no text. The form is checked before the conversion and the range after it, and either
 * failure is a Refusal.
 */
#include "tools/publish/EntryTime.h"

#include <algorithm>
#include <string>

#include "tools/publish/Refusal.h"

namespace publish {

namespace {

// Twelve digits fit easily into 64 bits, so std::stoll cannot overflow on text that passed this
// limit.
constexpr std::size_t kMostDigits = 12;

}  // namespace

std::int64_t EntryTime::Choose(const char* sourceDateEpoch) {
    if (!sourceDateEpoch || !*sourceDateEpoch) return kEarliest;
    const std::string text = sourceDateEpoch;
    const bool digits = text.size() <= kMostDigits &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits)
        throw Refusal({std::string(kVariable) + "=" + text +
                       ": not a number of seconds since 1970 (such as "
                       "`git log -1 --format=%ct` prints)"});
    const std::int64_t seconds = std::stoll(text);
    if (seconds < kEarliest || seconds > kLatest)
        throw Refusal(
            {std::string(kVariable) + "=" + text + ": package entries hold times from 1980-01-01 to 2038-01-19 only"});
    return seconds;
}

}  // namespace publish
