#pragma once
// The installed file searched for the chunks a new file needs, in parts on several threads:
// each part is cut from its own start and read a little past its end, where the cuts of the next
// part have found their way back to the content's own, so no chunk on a border is missed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "updater/delta/ChunkIndex.h"

namespace SeedSearch {

inline constexpr std::uint64_t kNotFound = ~std::uint64_t{0};

struct Result {
    std::vector<std::uint64_t> seedOffsets;  // per chunk of the index: where the seed holds it, or kNotFound
    bool readable = true;                    // false: the seed (or a part of it) could not be read
    bool stopped = false;                    // keepGoing said no
};

// wanted: one flag per chunk of the index. keepGoing is asked from every thread between chunks.
Result Run(const std::string& seedPath, const ChunkIndex& index, const std::vector<bool>& wanted,
           const std::function<bool()>& keepGoing);

}  // namespace SeedSearch
