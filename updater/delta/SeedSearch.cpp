#include "updater/delta/SeedSearch.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "updater/delta/ChunkMatcher.h"

namespace SeedSearch {

namespace {

constexpr std::uint64_t kSmallestPart = 16 * 1024 * 1024;
constexpr unsigned kMostParts = 4;
// Past its end a part is read this many maximum chunks further: the next part's cuts are back
// in step with the content's within a chunk or two of its start.
constexpr std::uint64_t kOverlapChunks = 8;

struct Part {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::vector<ChunkMatcher::Match> matches;
    bool readable = true;
};

void SearchPart(const std::string& path, const ChunkMatcher& matcher, Part& part,
                const std::function<bool()>& keepGoing) {
    try {
        fs::File seed;
        if (!seed.Open(path, fs::File::modeRead | fs::File::shareDenyNone)) {
            part.readable = false;
            return;
        }
        seed.Seek(static_cast<std::int64_t>(part.start), fs::File::begin);
        std::uint64_t left = part.length;
        const FileChunks::Reader read = [&](std::uint8_t* buffer, std::size_t size) -> std::size_t {
            const auto wanted = static_cast<unsigned>(std::min<std::uint64_t>({size, left, 1u << 30}));
            const unsigned got = wanted == 0 ? 0 : seed.Read(buffer, wanted);
            left -= got;
            return got;
        };
        part.matches = matcher.Search(read, part.start, keepGoing);
    } catch (const fs::FileException&) {
        part.readable = false;
    }
}

std::vector<Part> Parts(std::uint64_t size, std::uint64_t overlap) {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const auto count =
        static_cast<unsigned>(std::clamp<std::uint64_t>(size / kSmallestPart, 1, std::min(kMostParts, hardware)));
    std::vector<Part> parts(count);
    const std::uint64_t each = size / count;
    for (unsigned i = 0; i < count; ++i) {
        parts[i].start = i * each;
        parts[i].length = i + 1 == count ? size - parts[i].start : each + overlap;
    }
    return parts;
}

}  // namespace

Result Run(const std::string& seedPath, const ChunkIndex& index, const std::vector<bool>& wanted,
           const std::function<bool()>& keepGoing) {
    Result result;
    result.seedOffsets.assign(index.Chunks().size(), kNotFound);
    std::uint64_t size = 0;
    {
        fs::File seed;
        if (!seed.Open(seedPath, fs::File::modeRead | fs::File::shareDenyNone)) {
            result.readable = false;
            return result;
        }
        try {
            size = seed.GetLength();
        } catch (const fs::FileException&) {
            result.readable = false;
            return result;
        }
    }
    const ChunkMatcher matcher(index, wanted);
    std::atomic<bool> stopped{false};
    const std::function<bool()> goOn = [&] {
        if (stopped.load(std::memory_order_relaxed)) return false;
        if (keepGoing()) return true;
        stopped.store(true, std::memory_order_relaxed);
        return false;
    };
    std::vector<Part> parts = Parts(size, kOverlapChunks * index.Sizes().maximum);
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < parts.size(); ++i)
        threads.emplace_back([&, i] { SearchPart(seedPath, matcher, parts[i], goOn); });
    SearchPart(seedPath, matcher, parts[0], goOn);
    for (std::thread& thread : threads) thread.join();

    for (const Part& part : parts) {
        result.readable = result.readable && part.readable;
        for (const ChunkMatcher::Match& match : part.matches)
            if (result.seedOffsets[match.chunk] == kNotFound) result.seedOffsets[match.chunk] = match.seedOffset;
    }
    result.stopped = stopped.load();
    return result;
}

}  // namespace SeedSearch
