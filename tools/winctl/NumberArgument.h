#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Numbers on the command line: decimal, or hexadecimal with a 0x prefix; nothing else around them.
namespace winctl {

// 0 ... 0xFFFFFFFF
std::optional<uint32_t> ParseMessageNumber(std::string_view text);

// Any 64-bit pattern: a value with a leading '-' is taken as its two's complement, a hexadecimal
// value may use all 64 bits. Decimal values must fit the signed range.
std::optional<int64_t> ParseParameter(std::string_view text);

}  // namespace winctl
