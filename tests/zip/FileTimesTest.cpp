/*
 * Checks the conversions between DOS, Unix and file times, the last counted in 100-nanosecond
 * units since 1601. Expected values come from the fixture's own calendar arithmetic, so an error
 * in the tested code is not repeated in the expectation. Input without a valid file time must give
 * kNoFileTime.
 */
#include "platform/fs/FileTimes.h"

#include <gtest/gtest.h>

#include "tests/zip/ZipFixture.h"

using namespace ziptest;

namespace {

// Packs the fields without checking them, so that impossible dates can be built too. 2024-05-17
// 13:45:30 gives the date 0x58B1 and the time 0x6DAF, together 0x58B16DAF. Seconds are halved, so
// an odd one is lost, and the year must not be below 1980.
uint32_t DosDateTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
    const uint32_t date = (year - 1980) << 9 | month << 5 | day;
    const uint32_t time = hour << 11 | minute << 5 | second / 2;
    return date << 16 | time;
}

TEST(FileTimes, DosDateAndTimeAreTakenAsTheyStand) {
    struct Case {
        unsigned year, month, day, hour, minute, second;
    } cases[] = {
        {1980, 1, 1, 0, 0, 0},     {2024, 2, 29, 12, 0, 0}, {2000, 2, 29, 23, 59, 58},
        {2024, 5, 17, 13, 45, 30}, {2038, 1, 19, 3, 14, 8}, {2107, 12, 31, 23, 59, 58},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs::DosDateTimeToFileTime(DosDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second)),
                  FileTimeOfUtc(static_cast<int>(c.year), static_cast<int>(c.month), static_cast<int>(c.day),
                                static_cast<int>(c.hour), static_cast<int>(c.minute), static_cast<int>(c.second)))
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(FileTimes, DatesThatDoNotExistGiveNoTime) {
    const uint32_t cases[] = {
        DosDateTime(2023, 2, 29, 0, 0, 0),  // not a leap year
        DosDateTime(2100, 2, 29, 0, 0, 0),  // century, not a leap year
        DosDateTime(2024, 4, 31, 0, 0, 0),
        DosDateTime(2024, 0, 10, 0, 0, 0),
        DosDateTime(2024, 13, 10, 0, 0, 0),
        DosDateTime(2024, 1, 0, 0, 0, 0),
        DosDateTime(2024, 1, 1, 24, 0, 0),
        DosDateTime(2024, 1, 1, 0, 60, 0),
        DosDateTime(2024, 1, 1, 0, 0, 0) | 30,  // 60 seconds
        0,
    };
    for (uint32_t value : cases) EXPECT_EQ(fs::DosDateTimeToFileTime(value), fs::kNoFileTime) << std::hex << value;
}

TEST(FileTimes, UnixTimesConvertBothWays) {
    // The last value is the start of 1601, file time 0 and the earliest that converts; one second
    // less is tested below.
    const int64_t cases[] = {0, 1, 1600000000, 4294967295LL, -86400, -11644473600LL};
    for (int64_t seconds : cases) {
        const fs::FileTime time = fs::UnixTimeToFileTime(seconds);
        EXPECT_EQ(time, FileTimeOfUnix(seconds)) << seconds;
        const fs::UnixTime back = fs::FileTimeToUnixTime(time);
        EXPECT_EQ(back.seconds, seconds);
        EXPECT_EQ(back.nanoseconds, 0);
    }
    EXPECT_EQ(fs::UnixTimeToFileTime(-11644473601LL), fs::kNoFileTime) << "before 1601";
    // 1234567 units of 100 nanoseconds are 123456700 nanoseconds, so the fraction must survive
    // unrounded.
    const fs::UnixTime fraction = fs::FileTimeToUnixTime(FileTimeOfUnix(1000) + 1234567);
    EXPECT_EQ(fraction.seconds, 1000);
    EXPECT_EQ(fraction.nanoseconds, 123456700);
}

}  // namespace
