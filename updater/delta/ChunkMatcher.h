#pragma once
// Finds the chunks of a new file that an old copy already holds, anywhere in it: the old copy is
// cut by the same content-defined rule as the new file, and each of its chunks whose length and
// digest match a wanted chunk of the index is reported for every place it takes in the new file.
// No I/O of its own beyond reading the seed it is given; several searches may run at once over
// parts of one seed (each on its own thread).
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
    ChunkMatcher(const ChunkIndex& index, const std::vector<bool>& wanted);

    struct Match {
        std::uint32_t chunk = 0;       // its number in the index
        std::uint64_t seedOffset = 0;  // where the seed holds its bytes
    };

    // Walks the seed's bytes, which begin at seed offset `start`, to their end. keepGoing is
    // asked between chunks: false ends the search early. What the reader throws passes through.
    std::vector<Match> Search(const FileChunks::Reader& seed, std::uint64_t start,
                              const std::function<bool()>& keepGoing) const;

private:
    void Offer(const std::uint8_t* data, std::size_t size, std::uint64_t offset, ChunkDigester& digester,
               std::vector<Match>& matches) const;

    const ChunkIndex& m_index;
    std::vector<bool> m_wantedLength;                              // by length: a cheap test before the digest
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_byKey;  // (digest key, chunk), sorted
};
