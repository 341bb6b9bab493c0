#pragma once
// The three times of an entry record: the MS-DOS date and time first, then the extended
// timestamp ("UT") of the entry's local extra field where it has one.
#include <cstdint>
#include <span>

struct ZipEntry;

// dosDateTime: MS-DOS date in the upper 16 bits, time in the lower 16 bits.
void FillEntryTimes(ZipEntry& entry, uint32_t dosDateTime, std::span<const uint8_t> localExtraField);
