#include "updater/run/UpdateRun.h"

#include <algorithm>

#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/net/NetworkException.h"
#include "updater/check/ManifestCheck.h"
#include "updater/delta/DeltaFetch.h"
#include "updater/fetch/FailureText.h"
#include "updater/install/Installation.h"
#include "updater/install/LobbyRestart.h"
#include "updater/item/UpdateQueue.h"
#include "updater/run/ItemsInFlight.h"
#include "updater/run/RunObserver.h"
#include "updater/shared/RunLog.h"
#include "updater/shared/AbortSignal.h"

UpdateRun::UpdateRun(RunSettings settings, UpdateQueue& queue, net::Session* session, const AbortSignal& abort,
                     const RunObserver& observer, RunLog& log)
    : m_settings(std::move(settings)),
      m_fetchPlace{m_settings.siteUrls, m_settings.tempDir},
      m_queue(queue),
      m_session(session),
      m_abort(abort),
      m_observer(observer),
      m_log(log),
      m_retries(m_settings.retryLimits) {
    // Not checked: a folder that cannot be made fails every download, which says so.
    if (!fs::PathIsDirectory(m_settings.tempDir)) fs::CreateFolder(m_settings.tempDir);
}

UpdateRun::~UpdateRun() = default;

int UpdateRun::Check(const std::string& url) {
    if (!m_check) m_check = std::make_unique<ManifestCheck>(m_settings, m_log);
    const std::vector<std::string> addresses = ManifestAddresses(url);
    const ManifestCheck::Result result = m_check->Run(addresses);
    if (!result.failed && addresses.size() > 1) FetchFirstFrom(result.source);
    for (const ManifestItem& item : result.stale) {
        m_queuedSize += item.size;  // unsigned 32-bit: wraps like the bar's counter
        m_queue.Append(item.name.c_str(), item.name.c_str(), item.key, item.sha256, item.place, item.chunkIndex);
    }
    m_removals.insert(m_removals.end(), result.removals.begin(), result.removals.end());
    return result.failed ? -1 : int(m_queue.size());
}

std::vector<std::string> UpdateRun::ManifestAddresses(const std::string& url) const {
    const std::vector<std::string>& sites = m_settings.siteUrls;
    if (sites.size() < 2 || url.compare(0, sites.front().size(), sites.front()) != 0) return {url};
    const std::string name = url.substr(sites.front().size());
    std::vector<std::string> addresses;
    for (const std::string& site : sites) addresses.push_back(site + name);
    return addresses;
}

void UpdateRun::FetchFirstFrom(std::size_t site) {
    std::vector<std::string> order{m_settings.siteUrls[site]};
    for (std::size_t i = 0; i < m_settings.siteUrls.size(); ++i)
        if (i != site) order.push_back(m_settings.siteUrls[i]);
    if (site != 0) m_log.Printf("items are fetched from %s first", order.front().c_str());
    m_fetchPlace.siteUrls = std::move(order);
}

void UpdateRun::Run() {
    // The queue is complete before a run starts; it is read afresh all the same.
    for (UpdateItem* item : m_queue.Items()) {
        const FetchResult changes = FetchChanges(*item);
        if (changes == FetchResult::cancelled || changes == FetchResult::failed) return;
    }
    std::vector<UpdateItem*> whole;
    for (UpdateItem* item : m_queue.Items())
        if (!item->bDone) whole.push_back(item);
    if (Fetch(std::move(whole)) != FetchResult::verified) return;
    Install();
}

// Only the chunks a big item lacks, when its index allows; notAttempted leaves it to the whole fetch.
UpdateRun::FetchResult UpdateRun::FetchChanges(UpdateItem& item) {
    if (m_session == nullptr || !DeltaFetch::Applies(item, m_settings.installDir)) return FetchResult::notAttempted;
    DeltaFetch delta(item, m_fetchPlace, m_settings.installDir, *m_session, m_abort, m_log);
    const ItemFetch::Listener listener{
        [this, &item] {
            if (m_observer.itemStarted) m_observer.itemStarted(item);
        },
        [this, &item](std::uint32_t fileSize, std::uint32_t fileReceived) {
            if (m_observer.bytesReceived)
                m_observer.bytesReceived(item, RunProgress{fileSize, fileReceived, m_received + fileReceived});
        },
        {}};
    std::optional<ItemFetch::Outcome> outcome = delta.Run(listener);
    if (!outcome) return FetchResult::notAttempted;
    switch (outcome->kind) {
    case ItemFetch::Outcome::Kind::verified:
        CountWhole(item, delta.Fetched());
        if (outcome->download) m_verified.push_back(std::move(*outcome->download));
        if (m_observer.itemVerified) m_observer.itemVerified(item);
        return FetchResult::verified;
    case ItemFetch::Outcome::Kind::cancelled:
        if (m_observer.cancelled) m_observer.cancelled();
        return FetchResult::cancelled;
    case ItemFetch::Outcome::Kind::failed:
        break;
    }
    if (m_observer.failed) m_observer.failed(item, outcome->failure ? outcome->failure->Shown() : std::string());
    return FetchResult::failed;
}

// The run's bar measures the queue by the manifest's sizes: an item made mostly of the installed
// file's chunks fills its whole share once it is in; its own figures stay the bytes fetched.
void UpdateRun::CountWhole(const UpdateItem& item, std::uint32_t fetched) {
    m_received += item.chunkIndex.itemSize;  // unsigned 32-bit: wraps like the bar's counter
    if (m_observer.bytesReceived) m_observer.bytesReceived(item, RunProgress{fetched, fetched, m_received});
}

UpdateRun::FetchResult UpdateRun::Fetch(UpdateItem& item) { return Fetch(std::vector<UpdateItem*>{&item}); }

UpdateRun::FetchResult UpdateRun::Fetch(std::vector<UpdateItem*> items) {
    if (m_session == nullptr) return FetchResult::notAttempted;
    if (items.empty()) return FetchResult::verified;
    UpdateItem& first = *items.front();
    try {
        return FetchInFlight(std::move(items));
    } catch (const net::NetworkException& e) {
        // The transfers' library could not be set up: nothing was asked for.
        const FailureText failure = FailureText::OfNetwork(e, first.szName);
        m_log.Printf("item %s failed: %s", first.szName, failure.Detail().c_str());
        if (m_observer.failed) m_observer.failed(first, failure.Shown());
        return FetchResult::failed;
    }
}

UpdateRun::FetchResult UpdateRun::FetchInFlight(std::vector<UpdateItem*> items) {
    ItemsInFlight fetches(std::move(items), m_fetchPlace, *m_session, m_settings.transfers, m_retries, m_abort,
                          m_observer, m_log, m_received);
    const ItemsInFlight::Result result = fetches.FetchAll();
    m_received = fetches.RunReceived();
    for (VerifiedDownload& download : fetches.TakeVerified()) m_verified.push_back(std::move(download));
    switch (result) {
    case ItemsInFlight::Result::verified:
        return FetchResult::verified;
    case ItemsInFlight::Result::cancelled:
        return FetchResult::cancelled;
    case ItemsInFlight::Result::failed:
        break;
    }
    return FetchResult::failed;
}

void UpdateRun::Install() {
    // The digests are kept in queue order, as one item after another gives them, whatever order
    // the items arrived in.
    std::stable_sort(m_verified.begin(), m_verified.end(),
                     [](const VerifiedDownload& a, const VerifiedDownload& b) { return a.index < b.index; });
    Installation installation(m_settings.installDir, m_settings.tempDir, m_log);
    const std::vector<std::string> failedPackages = installation.Install(m_queue.Items(), m_verified, m_removals);
    m_verified.clear();
    m_removals.clear();
    // Told once everything else is in place, so the player's answer holds nothing up; the lobby
    // is started all the same.
    if (!failedPackages.empty() && m_observer.installFailed) {
        std::string names;
        for (const std::string& name : failedPackages) names += (names.empty() ? "" : " ") + name;
        m_observer.installFailed(names);
    }
    const LobbyStart lobby = RestartLobby(m_settings.exePath);
    if (lobby.started)
        m_log.Printf("installation done; the lobby was started again: %s -noupdate", lobby.program.c_str());
    else
        m_log.Printf("installation done; the lobby could not be started: %s", lobby.program.c_str());
    if (m_observer.finished) m_observer.finished();
}
