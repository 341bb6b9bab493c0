#pragma once
// (a * b) / c with a 64-bit product, rounded to the nearest integer, halves away from
// zero; -1 when c is 0 or the result does not fit in 32 bits.
#include <cstdint>

int MulDiv(int64_t a, int64_t b, int64_t c);
