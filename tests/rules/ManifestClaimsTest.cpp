// The manifest's serial and expiry time as both the updater and the release tool read them. The
// C++ library's own reading of a time (its time_get facet and civil calendar) is the reference.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>

#include "updater/rules/ManifestClaims.h"

namespace {

// The standard library's reading of the same text (a leap second it carries into the next minute).
std::int64_t Utc(const std::string& text) {
    std::tm fields{};
    std::istringstream input(text);
    input >> std::get_time(&fields, "%Y-%m-%dT%H:%M:%SZ");
    EXPECT_FALSE(input.fail()) << text;
    const std::chrono::sys_days date{std::chrono::year(fields.tm_year + 1900) / (fields.tm_mon + 1) / fields.tm_mday};
    const std::chrono::seconds timeOfDay =
        std::chrono::hours(fields.tm_hour) + std::chrono::minutes(fields.tm_min) + std::chrono::seconds(fields.tm_sec);
    return std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch() + timeOfDay).count();
}

TEST(ManifestClaims, UtcTimeOfTheExactFormOnly) {
    for (const std::string text : {"1970-01-01T00:00:00Z", "2024-02-29T23:59:59Z", "2038-01-19T03:14:08Z",
                                   "2030-06-30T23:59:60Z", "0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z"})
        EXPECT_EQ(rules::ParseUtcTime(text), Utc(text)) << text;
    EXPECT_EQ(rules::ParseUtcTime("2030-06-30T23:59:60Z"), rules::ParseUtcTime("2030-07-01T00:00:00Z"));

    // Blanks are the reader's to trim.
    for (const std::string text :
         {"2030-01-01T00:00:61Z", "2100-02-29T00:00:00Z", "2030-04-31T00:00:00Z", "2030-00-01T00:00:00Z",
          "2030-01-01T24:00:00Z", "2030-01-01T00:60:00Z", " 2030-01-01T00:00:00Z", "2030-01-01T00:00:00Z ",
          "2030-01-01t00:00:00z", "+030-01-01T00:00:00Z", "2030-01-01T00:00:00", ""})
        EXPECT_EQ(rules::ParseUtcTime(text), std::nullopt) << '"' << text << '"';
}

TEST(ManifestClaims, SerialIsDecimalDigitsWithinSixtyFourBits) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"0", 0u},
        {"007", 7u},
        {"1800000000", 1800000000u},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {"12a", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::ParseSerial(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
