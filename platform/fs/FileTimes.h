#pragma once
// File times as this system keeps them: 100-nanosecond intervals since 1601-01-01 00:00 UTC,
// the same count the archive records and file records carry. 0 means "no time" (leave unchanged).
#include <cstdint>

namespace fs {

using FileTime = uint64_t;
constexpr FileTime kNoFileTime = 0;

// An MS-DOS date (upper 16 bits) and time (lower 16 bits) taken as they stand, without any
// time-zone conversion. kNoFileTime for a date or time that does not exist (month 13, day 0, ...).
FileTime DosDateTimeToFileTime(uint32_t dosDateTime);

// A Unix time (seconds since 1970-01-01 UTC); kNoFileTime for times before 1601.
FileTime UnixTimeToFileTime(int64_t secondsUtc);

struct UnixTime {
    int64_t seconds;   // since 1970-01-01 UTC, negative before
    long nanoseconds;  // 0 .. 999999999
};
UnixTime FileTimeToUnixTime(FileTime time);

}  // namespace fs
