#include "tools/publish/ExpiryTime.h"

#include "updater/rules/ManifestClaims.h"

namespace publish {

namespace {

constexpr std::string_view kLeapSecond = "60";
constexpr std::size_t kSecondsAt = 17;

}  // namespace

// Updaters take a leap second ("...:60Z") as the first second of the next minute; the tool
// publishes only the form that every reader takes for the instant it names.
std::optional<std::int64_t> ExpiryTime::Parse(std::string_view text) {
    if (text.size() > kSecondsAt && text.substr(kSecondsAt, kLeapSecond.size()) == kLeapSecond) return std::nullopt;
    return rules::ParseUtcTime(text);
}

}  // namespace publish
