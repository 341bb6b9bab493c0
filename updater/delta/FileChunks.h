#pragma once
// A byte stream (a file read front to back) cut into content-defined chunks, each handed to the
// caller with its bytes. Memory stays one buffer of about a megabyte whatever the stream's length.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "updater/delta/Chunker.h"

namespace fs {
class File;
}

namespace FileChunks {

// Fills up to size bytes; fewer only at the end of the stream (0 there). May throw.
using Reader = std::function<std::size_t(std::uint8_t* buffer, std::size_t size)>;
// Returns false to stop the walk early.
using Visit = std::function<bool(std::uint64_t offset, const std::uint8_t* data, std::size_t size)>;

// Walks the stream to its end. False when a visit stopped it; what the reader throws passes through.
bool Walk(const Reader& read, const Chunker& chunker, const Visit& visit);

// A reader of an open file from its current position; throws fs::FileException when it cannot be read.
Reader FileReader(fs::File& file);

}  // namespace FileChunks
