#pragma once
// The names a release may use. Item names end up in the manifest, in the download address and as
// paths below the updater's program folder; entry names end up as paths below a package folder.
// Each check returns the rule a name breaks, or nullopt when the name is acceptable.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "updater/rules/PathLimit.h"

namespace publish {

class NameRules {
public:
    // The updater's queue record holds 31 characters and a terminator.
    static constexpr std::size_t kMaxItemName = 31;
    // The zip reader's entry record holds 259 characters and a terminator.
    static constexpr std::size_t kMaxEntryName = rules::kMaxPath - 1;

    // A site item: a top-level file's name, or "<folder>.zip" for a package.
    static std::optional<std::string> CheckItemName(std::string_view name);
    // A package entry: a path relative to the package folder, '/' between components.
    static std::optional<std::string> CheckEntryName(std::string_view name);

private:
    static std::optional<std::string> CheckUpdaterRules(std::string_view name);
    static std::optional<std::string> CheckCharacters(std::string_view name);
    static std::optional<std::string> CheckAddressCharacters(std::string_view name);
};

}  // namespace publish
