/*
 * Turns command-line text into numbers: a helper reads an unsigned magnitude and reports its base,
 * and the two public parsers apply their own sign and range rules. Text that does not fit gives
 * nullopt.
 */
#include "NumberArgument.h"

#include <charconv>
#include <limits>

namespace winctl {

namespace {

std::optional<uint64_t> ParseMagnitude(std::string_view text, bool& hex) {
    // A bare "0x" counts as decimal and then fails at the x.
    hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, hex ? 16 : 10);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint32_t> ParseMessageNumber(std::string_view text) {
    bool hex = false;
    std::optional<uint64_t> value = ParseMagnitude(text, hex);
    if (!value || *value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*value);
}

std::optional<int64_t> ParseParameter(std::string_view text) {
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    bool hex = false;
    std::optional<uint64_t> magnitude = ParseMagnitude(text, hex);
    if (!magnitude) return std::nullopt;
    constexpr uint64_t signedMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        // One more than the maximum is allowed, for the lowest int64_t; the unsigned subtraction
        // turns 1 into all 64 bits set, which is -1.
        if (*magnitude > signedMax + 1) return std::nullopt;
        return static_cast<int64_t>(0 - *magnitude);
    }
    // 0xFFFFFFFFFFFFFFFF passes as -1, while 18446744073709551615 is refused.
    if (!hex && *magnitude > signedMax) return std::nullopt;
    return static_cast<int64_t>(*magnitude);
}

}  // namespace winctl
