/*
 * Parses the value of a Content-Range header into first byte, last byte and, when stated, complete
 * length. ContentRange::Parse strips the unit and then has TakeNumber eat the text from the front,
 * one number and its delimiter at a time. Any deviation gives nullopt, so a caller never gets a
 * half-filled range.
 */
#include "platform/net/ByteRange.h"

#include <charconv>

namespace net {

namespace {

// Reads a decimal number up to `end` (or the end of the text); false when there is none.
bool TakeNumber(std::string_view& text, char end, std::uint64_t& number) {
    const std::size_t stop = end == '\0' ? text.size() : text.find(end);
    if (stop == std::string_view::npos || stop == 0) return false;
    const char* first = text.data();
    const char* last = text.data() + stop;
    auto [ptr, error] = std::from_chars(first, last, number);
    // from_chars takes no sign or blank and reports overflow; the ptr test refuses trailing
    // characters, as in "12x-".
    if (error != std::errc() || ptr != last) return false;
    text.remove_prefix(end == '\0' ? stop : stop + 1);
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<ContentRange> ContentRange::Parse(std::string_view value) {
    value = Trimmed(value);
    constexpr std::string_view unit = "bytes ";
    if (value.substr(0, unit.size()) != unit) return std::nullopt;
    value.remove_prefix(unit.size());
    ContentRange range;
    if (!TakeNumber(value, '-', range.first) || !TakeNumber(value, '/', range.last) || range.last < range.first)
        return std::nullopt;
    if (value == "*") return range;
    std::uint64_t complete = 0;
    // Positions count from 0, so last 499 needs a length of at least 500.
    if (!TakeNumber(value, '\0', complete) || complete <= range.last) return std::nullopt;
    range.completeLength = complete;
    return range;
}

}  // namespace net
