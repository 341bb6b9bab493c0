// The manifest's serial and expiry time as both the updater and the release tool read them. The
// C library's own conversion is the reference for times.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "updater/rules/ManifestClaims.h"

namespace {

std::int64_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return timegm(&fields);
}

TEST(ManifestClaims, UtcTimeOfTheExactFormOnly)
{
    struct Case {
        std::string text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2024-02-29T23:59:59Z", Utc(2024, 2, 29, 23, 59, 59)},
        {"2038-01-19T03:14:08Z", Utc(2038, 1, 19, 3, 14, 8)},
        {"2030-06-30T23:59:60Z", Utc(2030, 7, 1, 0, 0, 0)},  // a leap second
        {"2030-01-01T00:00:61Z", std::nullopt},
        {"2100-02-29T00:00:00Z", std::nullopt},
        {"2030-04-31T00:00:00Z", std::nullopt},
        {"2030-00-01T00:00:00Z", std::nullopt},
        {"2030-01-01T24:00:00Z", std::nullopt},
        {"2030-01-01T00:60:00Z", std::nullopt},
        {" 2030-01-01T00:00:00Z", std::nullopt},  // blanks are the reader's to trim
        {"2030-01-01T00:00:00Z ", std::nullopt},
        {"2030-01-01t00:00:00z", std::nullopt},
        {"+030-01-01T00:00:00Z", std::nullopt},
        {"2030-01-01T00:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::ParseUtcTime(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ManifestClaims, SerialIsDecimalDigitsWithinSixtyFourBits)
{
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
    for (const Case& c : cases)
        EXPECT_EQ(rules::ParseSerial(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
