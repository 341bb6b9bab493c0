#pragma once
// An update run without a window: the check queues what is out of date and keeps the removals
// that apply, then every queued item is fetched in queue order (a big item with a chunk index
// first as the chunks it lacks, whole when that gives up) and, once all arrived, installed,
// the removals carried out, and the lobby is started again.
// It reports through its observer and stops when its abort signal is raised; the queue's lock
// is taken only to read or append a record, never across a transfer or the installation.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "updater/fetch/ItemFetch.h"
#include "updater/item/RemovedItem.h"
#include "updater/records/DigestCache.h"
#include "updater/settings/RunSettings.h"

namespace net {
class Session;
}  // namespace net
class AbortSignal;
class ManifestCheck;
class RunLog;
struct RunObserver;
class UpdateQueue;
struct UpdateItem;

class UpdateRun {
public:
    // session: the items' HTTP session; null leaves every fetch undone. observer: kept by
    // reference. Makes the download folder (one level) when it is missing.
    UpdateRun(RunSettings settings, UpdateQueue& queue, net::Session* session, const AbortSignal& abort,
              const RunObserver& observer, RunLog& log);
    ~UpdateRun();
    UpdateRun(const UpdateRun&) = delete;
    UpdateRun& operator=(const UpdateRun&) = delete;

    const RunSettings& Settings() const { return m_settings; }

    // Queues every out-of-date item of the manifest at url, and keeps its removals that have
    // something to do here. The number of entries in the queue afterwards, or -1 when the check
    // failed (entries queued before the failure stay; no removal is kept).
    int Check(const std::string& url);
    // The removals the checks kept: a run with these alone still installs (it removes them).
    std::size_t PendingRemovals() const { return m_removals.size(); }
    // The manifest sizes of the items queued by the checks (32 bits: it wraps like the bar).
    std::uint32_t QueuedSize() const { return m_queuedSize; }

    // The whole run after the check: every item fetched, then the installation.
    void Run();

    enum class FetchResult { verified, failed, cancelled, notAttempted };
    // One item's fetch; a failure or cancellation has been reported when this returns.
    FetchResult Fetch(UpdateItem& item);
    // Installs every queued item, reports packages that could not be installed, starts the
    // lobby again and reports the end.
    void Install();

private:
    FetchResult FetchChanges(UpdateItem& item);
    void CountWhole(const UpdateItem& item, std::uint32_t fetched);
    ItemFetch::Listener ListenerFor(const UpdateItem& item);
    FetchResult Conclude(const UpdateItem& item, ItemFetch::Outcome& outcome);
    void Attempt(const UpdateItem& item);
    void Progress(const UpdateItem& item, std::uint32_t fileSize, std::uint32_t fileReceived);

    const RunSettings m_settings;
    const ItemFetch::Place m_fetchPlace;
    UpdateQueue& m_queue;
    net::Session* const m_session;
    const AbortSignal& m_abort;
    const RunObserver& m_observer;
    RunLog& m_log;
    std::unique_ptr<ManifestCheck> m_check;  // kept between checks: it holds the digest cache
    std::uint32_t m_queuedSize = 0;
    // The run's bytes before the item now arriving, and that item's own so far (32 bits: they
    // wrap like the bar's counter).
    std::uint32_t m_receivedBefore = 0;
    std::uint32_t m_itemReceived = 0;
    std::vector<VerifiedDownload> m_verified;  // for the installation's digest cache
    std::vector<RemovedItem> m_removals;
};
