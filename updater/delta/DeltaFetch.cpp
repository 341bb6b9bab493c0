#include "updater/delta/DeltaFetch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>

#include "platform/crypto/Sha256.h"
#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "platform/fs/FileStat.h"
#include "platform/fs/Path.h"
#include "platform/net/HttpFile.h"
#include "platform/net/NetworkException.h"
#include "platform/net/Session.h"
#include "platform/net/TransferGroup.h"
#include "updater/delta/RangeSink.h"
#include "updater/delta/SeedSearch.h"
#include "updater/fetch/ItemAddress.h"
#include "updater/fetch/PartialDownload.h"
#include "updater/item/UpdateItem.h"
#include "updater/rules/PathLimit.h"
#include "updater/shared/AbortSignal.h"
#include "updater/shared/RunLog.h"
#include "updater/zip/ExtractZip.h"

namespace {

constexpr unsigned kOpenContext = 1;
constexpr unsigned kOpenFlags = 0x04000001;
constexpr unsigned kReadBlock = 64 * 1024;
constexpr auto kRetryWait = std::chrono::milliseconds(500);

unsigned long long Ull(std::uint64_t value) { return static_cast<unsigned long long>(value); }

std::string InstalledPathOf(const UpdateItem& item, const std::string& installDir) {
    return installDir + "/" + item.place.installedPath;
}

}  // namespace

bool DeltaFetch::Applies(const UpdateItem& item, const std::string& installDir) {
    if (item.place.kind != ItemKind::kFile || !item.chunkIndex.Named()) return false;
    const std::string installed = InstalledPathOf(item, installDir);
    return fs::PathFileExists(installed) && !fs::PathIsDirectory(installed);
}

DeltaFetch::DeltaFetch(UpdateItem& item, const ItemFetch::Place& place, const std::string& installDir,
                       net::Session& session, const AbortSignal& abort, RunLog& log)
    : m_item(item),
      m_place(place),
      m_installedPath(InstalledPathOf(item, installDir)),
      m_session(session),
      m_abort(abort),
      m_log(log),
      m_localPath(place.tempDir + "/" + item.place.localPath) {}

std::optional<ItemFetch::Outcome> DeltaFetch::Run(const ItemFetch::Listener& listener) {
    m_listener = &listener;
    ItemFetch::Outcome outcome;
    try {
        listener.attempt();
        const ChunkIndex index = FetchIndex();
        if (m_localPath.size() >= rules::kMaxPath) throw fs::FileException(fs::FileException::badPath, -1, m_localPath);
        if (m_localPath.find_first_of("/\\", m_place.tempDir.size() + 1) != std::string::npos)
            EnsurePathExists(fs::RemoveFileSpec(m_localPath).c_str());
        // The whole fetch's record of a part would describe bytes this fetch rewrites.
        PartialDownload::Forget(m_localPath);
        fs::File output;
        fs::FileException openError;
        if (!output.Open(
                m_localPath,
                fs::File::modeCreate | fs::File::modeNoTruncate | fs::File::modeReadWrite | fs::File::shareDenyWrite,
                &openError))
            throw openError;
        const std::vector<bool> missing = KeepAssembled(output, index);
        output.SetLength(index.FileSize());
        const std::vector<std::uint64_t> inInstalled = FindInInstalled(index, missing);
        std::vector<bool> wanted(index.Chunks().size());
        for (std::size_t i = 0; i < wanted.size(); ++i)
            wanted[i] = missing[i] && inInstalled[i] == SeedSearch::kNotFound;
        const std::vector<ChunkRange> ranges = ChunkRanges::Plan(index, wanted, kLongestRange);
        for (const ChunkRange& range : ranges) m_toFetch += range.Length();
        Progress();
        FetchRanges(output, index, ranges);
        const DigestingWriter::Digests digests = Assemble(output, index, inInstalled);
        Verify(digests);
        output.Close();
        m_log.Printf("item %s: %llu bytes reused from the installed file, %llu kept from an earlier run, %llu fetched",
                     m_item.szName, Ull(m_reused), Ull(m_kept), Ull(m_fetched));
        if (const auto stat = fs::GetFileStat(m_localPath))
            outcome.download = VerifiedDownload{m_item.nIndex, *stat, digests.md5Hex};
        m_item.bDone = 1;
        outcome.kind = ItemFetch::Outcome::Kind::verified;
        return outcome;
    } catch (const GiveUp& giveUp) {
        m_log.Printf("item %s: %s; fetching it whole", m_item.szName, giveUp.why.c_str());
        return std::nullopt;
    } catch (const Cancelled&) {
        m_log.Printf("item %s: cancelled; the chunks assembled so far are kept for the next run", m_item.szName);
        outcome.kind = ItemFetch::Outcome::Kind::cancelled;
        return outcome;
    } catch (const net::NetworkException& e) {
        outcome.failure = FailureText::OfNetwork(e, m_item.szName);
        m_log.Printf("item %s failed: %s (the chunks assembled so far are kept)", m_item.szName,
                     outcome.failure->Detail().c_str());
    } catch (const fs::FileException& e) {
        outcome.failure = FailureText::OfFile(e, m_item.szName);
        m_log.Printf("item %s failed: %s", m_item.szName, outcome.failure->Detail().c_str());
    }
    outcome.kind = ItemFetch::Outcome::Kind::failed;
    return outcome;
}

// The standard address first; the code page 936 one after a 404, as for the items themselves.
std::unique_ptr<net::HttpFile> DeltaFetch::OpenIndex(const ItemAddress& address) {
    std::unique_ptr<net::HttpFile> reply = m_session.OpenUrl(address.Standard(), kOpenContext, kOpenFlags);
    if (reply->StatusCode() != 404 || address.CodePage() == address.Standard()) return reply;
    reply->Close();
    reply.reset();
    return m_session.OpenUrl(address.CodePage(), kOpenContext, kOpenFlags);
}

// The index as the signed manifest vouches for it: its SHA-256 first, then its contents, then
// that it describes a file of the item's size.
ChunkIndex DeltaFetch::FetchIndex() {
    const ItemAddress address(m_place.siteUrls.front(), m_item.chunkIndex.name);
    if (!address.HasForm()) throw GiveUp{"its chunk index has no address"};
    std::unique_ptr<net::HttpFile> reply = OpenIndex(address);
    if (reply->StatusCode() != 200)
        throw GiveUp{"its chunk index could not be had (status " + std::to_string(reply->StatusCode()) + ")"};
    const std::uint64_t largest = ChunkIndex::LargestFor(m_item.chunkIndex.itemSize);
    std::string body;
    crypto::Sha256 sha256;
    std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kReadBlock);
    for (;;) {
        if (m_abort.IsRaised()) throw Cancelled{};
        const unsigned got = reply->Read(block.get(), kReadBlock);
        if (got == 0) break;
        if (body.size() + got > largest) throw GiveUp{"its chunk index is longer than any index worth reading for its size"};
        body.append(block.get(), got);
        sha256.Update(block.get(), got);
    }
    m_fetched += body.size();
    m_toFetch += body.size();
    if (sha256.FinishHex() != m_item.chunkIndex.sha256) throw GiveUp{"its chunk index fails its digest"};
    std::string problem;
    std::optional<ChunkIndex> index = ChunkIndex::Parse(body, problem);
    if (!index) throw GiveUp{"its chunk index does not read (" + problem + ")"};
    if (index->FileSize() != m_item.chunkIndex.itemSize)
        throw GiveUp{"its chunk index's chunks do not add up to the item's size"};
    return std::move(*index);
}

// The chunks an interrupted run already wrote at their places, checked there, so neither a record
// nor trust in the earlier run is needed. Returns the chunks still missing.
std::vector<bool> DeltaFetch::KeepAssembled(fs::File& output, const ChunkIndex& index) {
    std::vector<bool> wanted(index.Chunks().size(), true);
    const std::uint64_t length = output.GetLength();
    if (length == 0) return wanted;
    output.SeekToBegin();
    ChunkDigester digester(index.DigestWidth());
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(index.Sizes().maximum);
    for (std::size_t i = 0; i < index.Chunks().size(); ++i) {
        const IndexedChunk& chunk = index.Chunks()[i];
        if (chunk.offset + chunk.length > length) break;
        if (m_abort.IsRaised()) throw Cancelled{};
        unsigned held = 0;
        while (held < chunk.length) {
            const unsigned got = output.Read(buffer.get() + held, chunk.length - held);
            if (got == 0) break;
            held += got;
        }
        if (held < chunk.length) break;
        if (digester.Of(buffer.get(), chunk.length) == chunk.digest) {
            wanted[i] = false;
            m_kept += chunk.length;
        }
    }
    return wanted;
}

// Where the installed file holds each chunk still wanted, wherever it lies in it.
std::vector<std::uint64_t> DeltaFetch::FindInInstalled(const ChunkIndex& index, const std::vector<bool>& wanted) {
    const SeedSearch::Result found =
        SeedSearch::Run(m_installedPath, index, wanted, [this] { return !m_abort.IsRaised(); });
    if (found.stopped) throw Cancelled{};
    if (!found.readable)
        m_log.Printf("item %s: the installed file cannot be read whole; only the chunks read are reused",
                     m_item.szName);
    return found.seedOffsets;
}

// The ranges, several in flight; a range cut by the network is asked for again from its first
// chunk missing, a few times, before the item fails with the chunks it got kept.
void DeltaFetch::FetchRanges(fs::File& output, const ChunkIndex& index, const std::vector<ChunkRange>& ranges) {
    const ItemAddress address(m_place.siteUrls.front(), m_item.szName);
    std::string url = address.Standard();
    ChunkDigester digester(index.DigestWidth());
    std::vector<ChunkRange> pending = ranges;
    for (int round = 0; !pending.empty(); ++round) {
        net::TransferGroup group(m_session, net::TransferLimits{kRangesInFlight, 64, kRangesInFlight});
        std::vector<std::unique_ptr<RangeSink>> sinks;
        for (const ChunkRange& range : pending) {
            sinks.push_back(std::make_unique<RangeSink>(
                index, range, output, digester, m_abort,
                [this](std::size_t, std::uint32_t length) {
                    m_fetched += length;
                    Progress();
                },
                [&group] { group.Stop(); }));
            group.Add(net::TransferRequest{url, net::RangeRequest{range.first, {}, range.last},
                                           round == 0 ? std::chrono::milliseconds(0) : kRetryWait},
                      *sinks.back());
        }
        group.Run();
        // A site made for code page 936 names knows the item only under that form.
        const bool otherAddress = round == 0 && address.CodePage() != url;
        pending = Unfinished(sinks, round, otherAddress);
        if (m_notFound) {
            url = address.CodePage();
            m_log.Printf("item %s: asking for its ranges at the code page 936 address", m_item.szName);
        }
    }
}

// What a round left to fetch; throws what ends the fetch: GiveUp over a failure of the network,
// that over a cancel.
std::vector<ChunkRange> DeltaFetch::Unfinished(const std::vector<std::unique_ptr<RangeSink>>& sinks, int round,
                                               bool otherAddress) {
    std::vector<ChunkRange> rest;
    std::optional<net::NetworkException> failure;
    bool cancelled = false;
    m_notFound = false;
    for (const auto& sink : sinks) {
        switch (sink->GetState()) {
        case RangeSink::State::done:
            break;
        case RangeSink::State::wholeBody:
            throw GiveUp{"the site answered a range with the whole file (status 200)"};
        case RangeSink::State::chunkMismatch:
            throw GiveUp{"a fetched chunk fails its digest"};
        case RangeSink::State::wrongAnswer:
            if (sink->Status() == 404 && otherAddress) {
                m_notFound = true;
                rest.push_back(sink->Rest());
                break;
            }
            throw GiveUp{"the site did not answer a range with it (status " + std::to_string(sink->Status()) + ")"};
        case RangeSink::State::cancelled:
            cancelled = true;
            break;
        case RangeSink::State::running:
        case RangeSink::State::cut:
            if (sink->Transient() && round + 1 < kTriesPerRange) {
                rest.push_back(sink->Rest());
                m_log.Printf("item %s: a range was cut at byte %llu, asking again", m_item.szName,
                             Ull(sink->Rest().first));
            } else if (sink->Error()) {
                failure = sink->Error();
            } else {
                throw GiveUp{"the site did not answer a range with it (status " + std::to_string(sink->Status()) + ")"};
            }
            break;
        }
    }
    if (cancelled || m_abort.IsRaised()) throw Cancelled{};
    if (failure) throw *failure;
    return rest;
}

// The new file written front to back, in one pass that also works out its digests: each chunk
// from the installed file, or as it already lies in the download folder (kept or fetched). The
// chunks in place are written again with the very same bytes.
DigestingWriter::Digests DeltaFetch::Assemble(fs::File& output, const ChunkIndex& index,
                                              const std::vector<std::uint64_t>& inInstalled) {
    fs::File installed;
    fs::File assembled;
    fs::FileException error;
    if (!assembled.Open(m_localPath, fs::File::modeRead | fs::File::shareDenyNone, &error)) throw error;
    const bool anyInstalled = std::any_of(inInstalled.begin(), inInstalled.end(),
                                          [](std::uint64_t at) { return at != SeedSearch::kNotFound; });
    if (anyInstalled && !installed.Open(m_installedPath, fs::File::modeRead | fs::File::shareDenyNone, &error))
        throw GiveUp{"the installed file can no longer be read"};
    output.SeekToBegin();
    DigestingWriter writer(output, m_localPath, 0, !m_item.strSha256.empty());
    for (std::size_t i = 0; i < index.Chunks().size(); ++i) {
        if (m_abort.IsRaised()) {
            writer.Flush();
            throw Cancelled{};
        }
        const IndexedChunk& chunk = index.Chunks()[i];
        const bool reused = inInstalled[i] != SeedSearch::kNotFound;
        fs::File& source = reused ? installed : assembled;
        source.Seek(static_cast<std::int64_t>(reused ? inInstalled[i] : chunk.offset), fs::File::begin);
        for (std::uint32_t left = chunk.length; left > 0;) {
            const std::span<std::uint8_t> room = writer.Room();
            const unsigned got =
                source.Read(room.data(), static_cast<unsigned>(std::min<std::size_t>(left, room.size())));
            // A file that became shorter meanwhile: the digests at the end tell.
            if (got == 0) throw GiveUp{"a chunk could not be read back while the file was assembled"};
            writer.Commit(got);
            left -= got;
        }
        if (reused) m_reused += chunk.length;
    }
    return writer.Finish();
}

void DeltaFetch::Verify(const DigestingWriter::Digests& digests) {
    using Verdict = DigestingWriter::Digests::Verdict;
    switch (digests.Against(m_item.strKey, m_item.strSha256)) {
    case Verdict::unreadable:
        throw GiveUp{"the assembled file could not be read back for its digests"};
    case Verdict::md5Differs:
        throw GiveUp{"the assembled file's MD5 does not match the manifest's key"};
    case Verdict::sha256Differs:
        throw GiveUp{"the assembled file's SHA-256 does not match the manifest's"};
    case Verdict::matches:
        break;
    }
}

void DeltaFetch::Progress() {
    if (m_listener && m_listener->progress)
        m_listener->progress(static_cast<std::uint32_t>(m_toFetch), static_cast<std::uint32_t>(m_fetched));
}
