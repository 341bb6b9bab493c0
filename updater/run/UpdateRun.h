#pragma once
// An update run without a window: the check queues what is out of date and keeps the removals
// that apply, then the queued items are fetched (a big item with a chunk index first as the
// chunks it lacks, whole when that gives up; the others several in flight at once, as the
// settings allow, started in queue order) and, once all arrived, installed, the removals
// carried out, and the lobby is started again.
// It reports through its observer and stops when its abort signal is raised; the queue's lock
// is taken only to read or append a record, never across a transfer or the installation.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "updater/fetch/ItemFetch.h"
#include "updater/fetch/RetryPolicy.h"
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
    // When url is the manifest's address at the first configured site, the same name is tried
    // at each further site in turn until one gives an acceptable manifest, and that site comes
    // first in the fetch's sites.
    int Check(const std::string& url);
    // The removals the checks kept: a run with these alone still installs (it removes them).
    std::size_t PendingRemovals() const { return m_removals.size(); }
    // The manifest sizes of the items queued by the checks (32 bits: it wraps like the bar).
    std::uint32_t QueuedSize() const { return m_queuedSize; }

    // Where the items are fetched from, in the order tried: the site whose manifest the last
    // successful check accepted, then the others in settings order.
    const std::vector<std::string>& FetchSites() const { return m_fetchPlace.siteUrls; }

    // The whole run after the check: every item fetched, then the installation.
    void Run();

    enum class FetchResult { verified, failed, cancelled, notAttempted };
    // One item's fetch; a failure or cancellation has been reported when this returns.
    FetchResult Fetch(UpdateItem& item);
    // The fetch of these items, in flight together.
    FetchResult Fetch(std::vector<UpdateItem*> items);
    // Installs every queued item, reports packages that could not be installed, starts the
    // lobby again and reports the end.
    void Install();

private:
    std::vector<std::string> ManifestAddresses(const std::string& url) const;
    void FetchFirstFrom(std::size_t site);
    FetchResult FetchChanges(UpdateItem& item);
    void CountWhole(const UpdateItem& item, std::uint32_t fetched);
    FetchResult FetchInFlight(std::vector<UpdateItem*> items);

    const RunSettings m_settings;
    ItemFetch::Place m_fetchPlace;  // set by the check, read by the fetches after it
    UpdateQueue& m_queue;
    net::Session* const m_session;
    const AbortSignal& m_abort;
    const RunObserver& m_observer;
    RunLog& m_log;
    std::unique_ptr<ManifestCheck> m_check;  // kept between checks: it holds the digest cache
    fetch::RetryPolicy m_retries;            // one for the whole run: its waits share one budget
    std::uint32_t m_queuedSize = 0;
    // The run's bytes of the items fetched so far (32 bits: it wraps like the bar's counter).
    std::uint32_t m_received = 0;
    std::vector<VerifiedDownload> m_verified;  // for the installation's digest cache
    std::vector<RemovedItem> m_removals;
};
