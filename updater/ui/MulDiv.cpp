#include "updater/ui/MulDiv.h"

#include <limits>

int MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    // The operands are 32-bit values or their differences, so the product fits in 128 bits.
    __int128 product = __int128(a) * b;
    bool negative = (product < 0) != (c < 0);
    __int128 magnitude = product < 0 ? -product : product;
    __int128 divisor = c < 0 ? -__int128(c) : __int128(c);
    __int128 quotient = (magnitude + divisor / 2) / divisor;
    __int128 result = negative ? -quotient : quotient;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) return -1;
    return int(result);
}
