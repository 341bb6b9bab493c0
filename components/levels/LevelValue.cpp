/*
 * Turns UTF-8 text into integers and bounded names, dropping outer blanks first. ParseInt32 goes
 * through ParseInt64, so both accept the same spelling and differ only in range.
 */
#include "components/levels/LevelValue.h"

#include <charconv>
#include <limits>

#include "platform/text/Text.h"

namespace levels {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    // Text of blanks alone must stop here, as substr throws when given npos as its start.
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<int64_t> ParseInt64(std::string_view text) {
    text = TrimBlanks(text);
    // from_chars takes a '-' but no '+'; a '+' followed by another sign stays invalid.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // The end test refuses leftovers: "12x" parses as 12 but stops at the x.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int32_t> ParseInt32(std::string_view text) {
    const std::optional<int64_t> wide = ParseInt64(text);
    // Checked before the cast: 2147483648 fits 64 bits but gives nullopt here.
    if (!wide || *wide < std::numeric_limits<int32_t>::min() || *wide > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*wide);
}

std::string LevelNameFromUtf8(std::string_view utf8, size_t maxBytes) {
    // Trimming comes before the cut, so leading blanks use up none of maxBytes.
    return text::TruncateCp936(text::FromUtf8(TrimBlanks(utf8)), maxBytes);
}

}  // namespace levels
