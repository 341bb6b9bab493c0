/*
 * Converts DOS and Unix times to 100-nanosecond ticks since 1601, and ticks back to Unix time. A
 * DOS value is split into its bit fields, checked, turned into seconds since 1970 and then passed
 * through UnixTimeToFileTime.
 */
#include "platform/fs/FileTimes.h"

namespace fs {
namespace {

constexpr uint64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Years are counted from March, which puts the leap day last. For 1970-01-01, year is 1969,
    // era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080; 584388 + 135080 - 719468 gives 0.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

FileTime DosDateTimeToFileTime(uint32_t dosDateTime) {
    const unsigned date = dosDateTime >> 16;
    const unsigned time = dosDateTime & 0xFFFF;
    const unsigned year = 1980 + (date >> 9);
    const unsigned month = (date >> 5) & 0x0F;
    const unsigned day = date & 0x1F;
    const unsigned hour = time >> 11;
    const unsigned minute = (time >> 5) & 0x3F;
    const unsigned second = (time & 0x1F) * 2;
    // The month test must come before DaysInMonth, which indexes its table with month - 1. The bit
    // fields can hold month 15, hour 31 or second 62.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return kNoFileTime;
    const int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return UnixTimeToFileTime(seconds);
}

FileTime UnixTimeToFileTime(int64_t secondsUtc) {
    if (secondsUtc < -kSecondsFrom1601To1970) return kNoFileTime;
    return static_cast<uint64_t>(secondsUtc + kSecondsFrom1601To1970) * kTicksPerSecond;
}

UnixTime FileTimeToUnixTime(FileTime time) {
    UnixTime result;
    result.seconds = static_cast<int64_t>(time / kTicksPerSecond) - kSecondsFrom1601To1970;
    // The remainder counts forward even before 1970: half a second earlier gives seconds -1 and
    // nanoseconds 500000000.
    result.nanoseconds = static_cast<long>(time % kTicksPerSecond) * 100;
    return result;
}

}  // namespace fs
