#pragma once
// A file read front to back and cut into content-defined chunks, each handed to the caller with
// its bytes. Memory stays one buffer of a few maximum chunks whatever the file's length.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "updater/delta/Chunker.h"

namespace fs {
class File;
}

namespace FileChunks {

// Returns false to stop the walk early.
using Visit = std::function<bool(std::uint64_t offset, const std::uint8_t* data, std::size_t size)>;

// Walks the file from its current position to its end. False when a visit stopped it; throws
// fs::FileException when the file cannot be read.
bool Walk(fs::File& file, const Chunker& chunker, const Visit& visit);

}  // namespace FileChunks
