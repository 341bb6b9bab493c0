#pragma once
// The index of a file as the release tool writes it beside the item.
#include <string>

#include "updater/delta/ChunkIndex.h"
#include "updater/delta/FileChunks.h"

namespace ChunkIndexBuilder {

// The chunk sizes and digest width chosen by measuring (see the README's publishing section).
ChunkSizes DefaultSizes();
inline constexpr std::size_t kDefaultDigestWidth = 8;

// The index of the stream's bytes; what the reader throws passes through.
ChunkIndex Build(const FileChunks::Reader& read, ChunkSizes sizes = DefaultSizes(),
                 std::size_t digestWidth = kDefaultDigestWidth);
// The same of the file at path (code page 936 on the updater's side of things). Throws
// fs::FileException when it cannot be opened or read.
ChunkIndex Build(const std::string& path, ChunkSizes sizes = DefaultSizes(),
                 std::size_t digestWidth = kDefaultDigestWidth);

}  // namespace ChunkIndexBuilder
