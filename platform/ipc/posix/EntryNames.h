#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ipc::detail {

// One registered window is three names in the registry folder sharing a stem "w<pid>-<n>-<r>":
// the socket (.sock), the published description (.win) and the description being written (.tmp).
struct EntryPaths {
    std::string stem;
    std::string socket;
    std::string description;
    std::string temp;
};

inline constexpr std::string_view socketSuffix = ".sock";
inline constexpr std::string_view descriptionSuffix = ".win";
inline constexpr std::string_view tempSuffix = ".tmp";

EntryPaths EntryPathsFor(const std::string& folder, const std::string& stem);
std::string NewEntryStem();  // unique within the machine
std::optional<int> PidOfEntryStem(std::string_view stem);
bool IsProcessGone(int pid);

}  // namespace ipc::detail
