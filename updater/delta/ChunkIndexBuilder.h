#pragma once
// The index of a file as the release tool writes it beside the item.
#include <string>

#include "updater/delta/ChunkIndex.h"

namespace ChunkIndexBuilder {

// The chunk sizes and digest width chosen by measuring (see the README's publishing section).
ChunkSizes DefaultSizes();
inline constexpr std::size_t kDefaultDigestWidth = 8;

// Throws fs::FileException when the file cannot be opened or read.
ChunkIndex Build(const std::string& path, ChunkSizes sizes = DefaultSizes(),
                 std::size_t digestWidth = kDefaultDigestWidth);

}  // namespace ChunkIndexBuilder
