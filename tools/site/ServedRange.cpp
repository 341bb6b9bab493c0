/*
 * Turns the text of a Range header and a file's length into the offset and length to send.
 * ServedRange::Of strips and parses the text with the small helpers, which signal failure by value
 * and not by exception, and settles on the whole file, one part or an unsatisfiable range.
 * ContentRange then words that decision from the stored numbers.
 */
#include "tools/site/ServedRange.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace site {

namespace {

constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        // Only text is lowered, so prefix must be given in lower case.
        if ((c >= 'A' && c <= 'Z' ? char(c + 32) : c) != prefix[i]) return false;
    }
    return true;
}

// A position of digits only; one beyond any file's length stands for the largest value.
std::optional<std::uint64_t> Position(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = std::uint64_t(c - '0');
        // Tested before multiplying, so the value cannot wrap; once at kHuge it stays there.
        value = value > (kHuge - digit) / 10 ? kHuge : value * 10 + digit;
    }
    return value;
}

}  // namespace

ServedRange ServedRange::Of(std::string_view range, std::uint64_t size) {
    const ServedRange whole(Kind::whole, 0, size, size);
    range = Trimmed(range);
    if (!StartsWithNoCase(range, "bytes=")) return whole;
    const std::string_view positions = Trimmed(range.substr(6));
    const std::size_t dash = positions.find('-');
    if (dash == std::string_view::npos || positions.find(',') != std::string_view::npos) return whole;
    const std::optional<std::uint64_t> first = Position(positions.substr(0, dash));
    const std::string_view lastText = positions.substr(dash + 1);
    if (!first) {
        // "-suffix": the last bytes of the file, all of them when it is shorter.
        const std::optional<std::uint64_t> suffix = Position(lastText);
        // Text before the dash that is no number, as in "x-5", also lands here; only a leading
        // dash makes a suffix.
        if (!suffix || dash != 0) return whole;
        if (*suffix == 0 || size == 0) return ServedRange(Kind::unsatisfiable, 0, 0, size);
        const std::uint64_t length = std::min(*suffix, size);
        // For 1000 bytes, "-200" gives first 800 and length 200.
        return ServedRange(Kind::part, size - length, length, size);
    }
    const std::optional<std::uint64_t> last =
        lastText.empty() ? std::optional<std::uint64_t>(kHuge) : Position(lastText);
    if (!last || *last < *first) return whole;
    if (*first >= size) return ServedRange(Kind::unsatisfiable, 0, 0, size);
    // size is at least 1 here, so size - 1 cannot wrap. For 1000 bytes, "900-" ends at 999 and
    // gives 100 bytes.
    return ServedRange(Kind::part, *first, std::min(*last, size - 1) - *first + 1, size);
}

std::string ServedRange::ContentRange() const {
    if (m_kind != Kind::part) return "bytes */" + std::to_string(m_size);
    return "bytes " + std::to_string(m_first) + "-" + std::to_string(m_first + m_length - 1) + "/" +
           std::to_string(m_size);
}

}  // namespace site
