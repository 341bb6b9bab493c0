#pragma once
// Partial bodies: asking for the rest of an item, and what a server says it sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace net {

// The rest of a body from byte `start` on (Range: bytes=start-), sent only while the item is
// still the one `ifRange` names (If-Range: an entity tag or a date the earlier reply gave);
// a server whose item changed answers with the whole body instead.
// With `last`, bytes start..last only (Range: bytes=start-last, from byte 0 on as well).
struct RangeRequest {
    // A constructor rather than an aggregate: callers that name only the start (and validator)
    // need not spell out the end.
    RangeRequest(std::uint64_t start = 0, std::string ifRange = {}, std::optional<std::uint64_t> last = std::nullopt)
        : start(start), ifRange(std::move(ifRange)), last(last) {}

    std::uint64_t start = 0;
    std::string ifRange;
    std::optional<std::uint64_t> last;  // the range's last byte (included); nullopt: to the end of the body
};

// A reply's Content-Range: bytes first..last (both included) of a body of completeLength bytes
// (nullopt when the server wrote "*").
struct ContentRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::optional<std::uint64_t> completeLength;

    // "bytes 100-199/1000" or "bytes 100-199/*"; nullopt for anything else (an unsatisfied
    // "bytes */1000" included).
    static std::optional<ContentRange> Parse(std::string_view value);
};

}  // namespace net
