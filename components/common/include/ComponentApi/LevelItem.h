#pragma once
// One row of the level table: scores up to Score (inclusive) belong to this level.
#include <cstddef>
#include <cstdint>

struct LevelItem {
    int64_t Score;
    int32_t Image;
    char Name[36];  // code page 936, NUL-terminated
};
static_assert(sizeof(LevelItem) == 48, "the row layout is fixed");
static_assert(offsetof(LevelItem, Score) == 0);
static_assert(offsetof(LevelItem, Image) == 8);
static_assert(offsetof(LevelItem, Name) == 12);
