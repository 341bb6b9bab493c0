/*
 * Pins down which texts the number parsers accept, and that anything else gives nullopt instead of
 * a partial or wrapped value.
 */
#include "NumberArgument.h"

#include <gtest/gtest.h>

namespace {

using winctl::ParseMessageNumber;
using winctl::ParseParameter;

TEST(NumberArgument, MessageNumbersAreDecimalOrHexWithin32Bits) {
    EXPECT_EQ(ParseMessageNumber("1126"), 1126u);
    EXPECT_EQ(ParseMessageNumber("0x466"), 0x466u);
    EXPECT_EQ(ParseMessageNumber("0X10"), 0x10u);
    EXPECT_EQ(ParseMessageNumber("0xFFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseMessageNumber("0"), 0u);
    // 4294967296 is 2^32, one more than fits. Signs, spaces and trailing characters are refused
    // too, so the whole text has to be the number.
    for (const char* bad : {"", "0x", "-1", "4294967296", "0x100000000", "12a", " 1", "1 ", "+1", "0x-1", "1e3"})
        EXPECT_EQ(ParseMessageNumber(bad), std::nullopt) << bad;
}

TEST(NumberArgument, ParametersTakeAny64BitPattern) {
    EXPECT_EQ(ParseParameter("0"), 0);
    EXPECT_EQ(ParseParameter("1"), 1);
    EXPECT_EQ(ParseParameter("-1"), -1);
    EXPECT_EQ(ParseParameter("-0x10"), -16);
    EXPECT_EQ(ParseParameter("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ParseParameter("-9223372036854775808"), INT64_MIN);
    // Hex may fill all 64 bits and is read as two's complement, whereas decimals must fit the
    // signed range: 0x8000000000000000 is accepted, but the equal 9223372036854775808 is not.
    EXPECT_EQ(ParseParameter("0xFFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(ParseParameter("0x8000000000000000"), INT64_MIN);
    for (const char* bad :
         {"", "-", "--1", "9223372036854775808", "-9223372036854775809", "0x10000000000000000", "0xG", "1.5", "- 1"})
        EXPECT_EQ(ParseParameter(bad), std::nullopt) << bad;
}

}  // namespace
