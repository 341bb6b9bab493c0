#include "updater/run/UpdateRun.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "updater/check/ManifestCheck.h"
#include "updater/delta/DeltaFetch.h"
#include "updater/install/Installation.h"
#include "updater/install/LobbyRestart.h"
#include "updater/item/UpdateQueue.h"
#include "updater/run/RunObserver.h"
#include "updater/shared/RunLog.h"
#include "updater/shared/AbortSignal.h"

UpdateRun::UpdateRun(RunSettings settings, UpdateQueue& queue, net::Session* session, const AbortSignal& abort,
                     const RunObserver& observer, RunLog& log)
    : m_settings(std::move(settings)),
      m_fetchPlace{m_settings.siteUrl, m_settings.tempDir},
      m_queue(queue),
      m_session(session),
      m_abort(abort),
      m_observer(observer),
      m_log(log) {
    // Not checked: a folder that cannot be made fails every download, which says so.
    if (!fs::PathIsDirectory(m_settings.tempDir)) fs::CreateFolder(m_settings.tempDir);
}

UpdateRun::~UpdateRun() = default;

int UpdateRun::Check(const std::string& url) {
    if (!m_check) m_check = std::make_unique<ManifestCheck>(m_settings, m_log);
    const ManifestCheck::Result result = m_check->Run(url);
    for (const ManifestItem& item : result.stale) {
        m_queuedSize += item.size;  // unsigned 32-bit: wraps like the bar's counter
        m_queue.Append(item.name.c_str(), item.name.c_str(), item.key, item.sha256, item.place, item.chunkIndex);
    }
    m_removals.insert(m_removals.end(), result.removals.begin(), result.removals.end());
    return result.failed ? -1 : int(m_queue.size());
}

void UpdateRun::Run() {
    // The queue is complete before a run starts; its size is read afresh all the same.
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        const FetchResult changes = FetchChanges(*m_queue[i]);
        if (changes == FetchResult::cancelled || changes == FetchResult::failed) return;
    }
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        if (!m_queue[i]->bDone && Fetch(*m_queue[i]) != FetchResult::verified) return;
    }
    Install();
}

// Only the chunks a big item lacks, when its index allows; notAttempted leaves it to Fetch.
UpdateRun::FetchResult UpdateRun::FetchChanges(UpdateItem& item) {
    if (m_session == nullptr || !DeltaFetch::Applies(item, m_settings.installDir)) return FetchResult::notAttempted;
    DeltaFetch delta(item, m_fetchPlace, m_settings.installDir, *m_session, m_abort, m_log);
    std::optional<ItemFetch::Outcome> outcome = delta.Run(ListenerFor(item));
    if (!outcome) return FetchResult::notAttempted;
    if (outcome->kind == ItemFetch::Outcome::Kind::verified) CountWhole(item, delta.Fetched());
    return Conclude(item, *outcome);
}

// The run's bar measures the queue by the manifest's sizes: an item made mostly of the installed
// file's chunks fills its whole share once it is in; its own figures stay the bytes fetched.
void UpdateRun::CountWhole(const UpdateItem& item, std::uint32_t fetched) {
    m_itemReceived = item.chunkIndex.itemSize;
    if (m_observer.bytesReceived)
        m_observer.bytesReceived(item, RunProgress{fetched, fetched, m_receivedBefore + m_itemReceived});
}

UpdateRun::FetchResult UpdateRun::Fetch(UpdateItem& item) {
    if (m_session == nullptr) return FetchResult::notAttempted;
    ItemFetch fetch(item, m_fetchPlace, *m_session, m_abort, m_log);
    ItemFetch::Outcome outcome = fetch.Run(ListenerFor(item));
    return Conclude(item, outcome);
}

ItemFetch::Listener UpdateRun::ListenerFor(const UpdateItem& item) {
    return ItemFetch::Listener{
        [this, &item] { Attempt(item); },
        [this, &item](std::uint32_t fileSize, std::uint32_t fileReceived) { Progress(item, fileSize, fileReceived); }};
}

UpdateRun::FetchResult UpdateRun::Conclude(const UpdateItem& item, ItemFetch::Outcome& outcome) {
    switch (outcome.kind) {
    case ItemFetch::Outcome::Kind::verified:
        m_receivedBefore += m_itemReceived;
        m_itemReceived = 0;
        if (outcome.download) m_verified.push_back(std::move(*outcome.download));
        if (m_observer.itemVerified) m_observer.itemVerified(item);
        return FetchResult::verified;
    case ItemFetch::Outcome::Kind::cancelled:
        if (m_observer.cancelled) m_observer.cancelled();
        return FetchResult::cancelled;
    case ItemFetch::Outcome::Kind::failed:
        break;
    }
    if (m_observer.failed) m_observer.failed(item, outcome.failure ? outcome.failure->Shown() : std::string());
    return FetchResult::failed;
}

void UpdateRun::Install() {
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

void UpdateRun::Attempt(const UpdateItem& item) {
    // A new attempt starts the item's figures over: the run's figures lose what a failed attempt counted.
    m_itemReceived = 0;
    if (m_observer.itemStarted) m_observer.itemStarted(item);
}

void UpdateRun::Progress(const UpdateItem& item, std::uint32_t fileSize, std::uint32_t fileReceived) {
    m_itemReceived = fileReceived;
    if (m_observer.bytesReceived)
        m_observer.bytesReceived(item, RunProgress{fileSize, fileReceived, m_receivedBefore + fileReceived});
}
