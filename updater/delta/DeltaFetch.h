#pragma once
// A big plain item fetched as the chunks it lacks: the manifest's chunk index is fetched and
// checked, the chunks that the installed file (and whatever an interrupted run assembled in the
// download folder) already holds are copied, the rest come as byte ranges, several in flight,
// each chunk checked as it lands. The new file is assembled where a whole fetch would put it,
// and checked whole against the manifest's MD5 and SHA-256 at the end, so it is installed like
// any other item.
// When in doubt it gives up and leaves the item to the whole fetch (saying why in the run log):
// the index cannot be had, fails its digest or does not read, its chunks do not add up to the
// item's size, the site answers a range with the whole file or with anything but the range, a
// chunk fails its digest, or the assembled file fails the manifest's digests.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "updater/delta/ChunkIndex.h"
#include "updater/delta/ChunkRanges.h"
#include "updater/digest/DigestingWriter.h"
#include "updater/fetch/ItemFetch.h"

namespace fs {
class File;
}
namespace net {
class HttpFile;
class Session;
}
class AbortSignal;
class ItemAddress;
class RangeSink;
class RunLog;
struct UpdateItem;

class DeltaFetch {
public:
    // The bytes of one range request at most: a long run of new bytes goes out as several ranges in flight.
    static constexpr std::uint64_t kLongestRange = 4 * 1024 * 1024;
    static constexpr int kRangesInFlight = 6;
    static constexpr int kTriesPerRange = 3;

    // A plain file (neither a package nor the updater itself), already installed at its place,
    // for which the manifest names an index.
    static bool Applies(const UpdateItem& item, const std::string& installDir);

    DeltaFetch(UpdateItem& item, const ItemFetch::Place& place, const std::string& installDir, net::Session& session,
               const AbortSignal& abort, RunLog& log);

    // The outcome as a whole fetch has it (and the item's done flag set once verified), or
    // nullopt when the item is left to the whole fetch.
    std::optional<ItemFetch::Outcome> Run(const ItemFetch::Listener& listener);
    // The bytes this fetch took from the site (the index and the ranges; 32 bits like the bars).
    std::uint32_t Fetched() const { return static_cast<std::uint32_t>(m_fetched); }

private:
    struct GiveUp {
        std::string why;
    };
    struct Cancelled {};

    ChunkIndex FetchIndex();
    std::unique_ptr<net::HttpFile> OpenIndex(const ItemAddress& address);
    std::vector<bool> KeepAssembled(fs::File& output, const ChunkIndex& index);
    std::vector<std::uint64_t> FindInInstalled(const ChunkIndex& index, const std::vector<bool>& wanted);
    void FetchRanges(fs::File& output, const ChunkIndex& index, const std::vector<ChunkRange>& ranges);
    std::vector<ChunkRange> Unfinished(const std::vector<std::unique_ptr<RangeSink>>& sinks, int round,
                                       bool otherAddress);
    DigestingWriter::Digests Assemble(fs::File& output, const ChunkIndex& index,
                                      const std::vector<std::uint64_t>& inInstalled);
    void Verify(const DigestingWriter::Digests& digests);
    void Progress();

    UpdateItem& m_item;
    const ItemFetch::Place& m_place;
    const std::string m_installedPath;
    net::Session& m_session;
    const AbortSignal& m_abort;
    RunLog& m_log;
    const std::string m_localPath;
    const ItemFetch::Listener* m_listener = nullptr;
    std::uint64_t m_toFetch = 0;  // this run's bytes from the site: the index and the ranges
    std::uint64_t m_fetched = 0;
    std::uint64_t m_kept = 0;    // bytes an interrupted run had assembled already
    std::uint64_t m_reused = 0;  // bytes copied from the installed file
    bool m_notFound = false;     // a range of the last round was answered with 404, and another address is left
};
