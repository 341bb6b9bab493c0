// The chunk index as the updater reads it from the site: any bytes are either refused or give
// chunks that lie end to end over exactly the file's size, each within the index's bounds, and
// read back the same once written again; the ranges planned over them cover the file once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "updater/delta/ChunkIndex.h"
#include "updater/delta/ChunkRanges.h"

namespace {

void CheckChunks(const ChunkIndex& index) {
    std::uint64_t offset = 0;
    for (const IndexedChunk& chunk : index.Chunks()) {
        fuzz::Check(chunk.offset == offset, "chunks lie end to end");
        fuzz::Check(chunk.length > 0 && chunk.length <= index.Sizes().maximum, "a chunk's length within the bounds");
        offset += chunk.length;
    }
    fuzz::Check(offset == index.FileSize(), "the chunks add up to the file's size");
    fuzz::Check(index.Sizes().Valid(), "accepted chunk sizes are valid ones");
}

void CheckRanges(const ChunkIndex& index) {
    const std::vector<ChunkRange> ranges =
        ChunkRanges::Plan(index, std::vector<bool>(index.Chunks().size(), true), 1 << 20);
    std::uint64_t next = 0;
    for (const ChunkRange& range : ranges) {
        fuzz::Check(range.first == next && range.last >= range.first, "the ranges follow each other");
        next = range.last + 1;
    }
    fuzz::Check(next == index.FileSize(), "the ranges cover the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string problem;
    const std::optional<ChunkIndex> index =
        ChunkIndex::Parse(std::string_view(reinterpret_cast<const char*>(data), size), problem);
    if (!index) {
        fuzz::Check(!problem.empty(), "a refusal says why");
        return 0;
    }
    // Bounded memory: an accepted index holds no more chunks than its bytes could list.
    fuzz::Check(index->Chunks().size() <= size, "no more chunks than bytes");
    CheckChunks(*index);
    CheckRanges(*index);
    const std::optional<ChunkIndex> again = ChunkIndex::Parse(index->Serialize(), problem);
    fuzz::Check(again.has_value(), "a written index reads back", problem);
    fuzz::Check(again->Chunks().size() == index->Chunks().size() && again->FileSize() == index->FileSize(),
                "a written index reads back the same");
    for (std::size_t i = 0; i < index->Chunks().size(); ++i)
        fuzz::Check(again->Chunks()[i].digest == index->Chunks()[i].digest, "digests read back the same");
    return 0;
}
