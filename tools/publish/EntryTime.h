#pragma once
// The one modification time every package entry carries. A file's own time depends on the
// checkout (a fresh clone, a copy or a touch changes it), and a package must have the same bytes
// for the same contents, so entries carry SOURCE_DATE_EPOCH when it is set (the
// reproducible-builds convention; CI takes it from the last commit) and otherwise the earliest
// time a zip entry can hold.
#include <cstdint>
#include <string_view>

namespace publish {

class EntryTime {
public:
    static constexpr const char* kVariable = "SOURCE_DATE_EPOCH";
    static constexpr std::int64_t kEarliest = 315532800;  // 1980-01-01T00:00:00Z, the MS-DOS time's first
    static constexpr std::int64_t kLatest = 2147483647;   // 2038-01-19T03:14:07Z, the extended field's last

    // sourceDateEpoch: the variable's value, nullptr when it is not set (an empty value counts as
    // not set). Throws Refusal for a value that is not decimal seconds within the range above.
    static std::int64_t Choose(const char* sourceDateEpoch);
};

}  // namespace publish
