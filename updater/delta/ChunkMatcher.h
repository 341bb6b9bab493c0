#pragma once
// Finds the chunks of a new file that an old copy already holds, anywhere in it: the old copy is
// cut by the same content-defined rule as the new file, and each of its chunks whose length and
// digest match a wanted chunk of the index is handed over for every place it takes in the new
// file. No I/O of its own beyond reading the seed; the caller writes what is found.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "updater/delta/ChunkIndex.h"
#include "updater/delta/FileChunks.h"

class ChunkMatcher {
public:
    // wanted: one flag per chunk of the index; those set are looked for.
    ChunkMatcher(const ChunkIndex& index, std::vector<bool> wanted);

    // A chunk found: its number in the index, and its bytes (the chunk's length of them).
    using Found = std::function<void(std::size_t chunk, const std::uint8_t* data)>;
    // Walks the seed to its end; each wanted chunk is found at most once. keepGoing is asked
    // between chunks: false ends the search (and Search returns false). What the reader throws
    // passes through.
    bool Search(const FileChunks::Reader& seed, const Found& found, const std::function<bool()>& keepGoing);

    const std::vector<bool>& Wanted() const { return m_wanted; }

private:
    void Offer(const std::uint8_t* data, std::size_t size, const Found& found);

    const ChunkIndex& m_index;
    std::vector<bool> m_wanted;
    std::vector<bool> m_wantedLength;                            // by length: a cheap test before the digest
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_byKey;  // (digest key, chunk), sorted
    ChunkDigester m_digester;
};
