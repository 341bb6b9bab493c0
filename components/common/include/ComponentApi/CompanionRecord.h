#pragma once
// One companion, 172 bytes; the same bytes are kept in memory, handed to the host and
// written to Companion.DAT, so neither size nor offsets may ever change.
#include <cstddef>
#include <cstdint>

struct CompanionRecord {
    uint32_t UserId;       // the key
    uint16_t Code;         // set together with ShortText
    uint8_t HostBytes[6];  // the host's own bytes: kept, copied and saved, never interpreted
    char LongText[128];    // code page 936; byte 127 (record byte 139) always 0 when stored
    char ShortText[32];    // code page 936; byte 31 (record byte 171) always 0 when stored
};
static_assert(sizeof(CompanionRecord) == 172, "the record layout is shared with hosts and files");
static_assert(offsetof(CompanionRecord, UserId) == 0);
static_assert(offsetof(CompanionRecord, Code) == 4);
static_assert(offsetof(CompanionRecord, HostBytes) == 6);
static_assert(offsetof(CompanionRecord, LongText) == 12);
static_assert(offsetof(CompanionRecord, ShortText) == 140);
