#include "updater/run/ItemsInFlight.h"

#include <algorithm>
#include <utility>

#include "platform/net/NetworkException.h"
#include "platform/net/Session.h"
#include "updater/fetch/FailureText.h"
#include "updater/item/UpdateItem.h"
#include "updater/run/RunObserver.h"
#include "updater/shared/AbortSignal.h"
#include "updater/shared/RunLog.h"

namespace {

// HTTP/2 streams sharing one connection, and HTTP/1.1 connections kept alive to one site.
constexpr int kStreamsPerConnection = 64;
constexpr int kConnectionsPerHost = 6;

net::TransferLimits GroupLimits(int transfers) {
    return net::TransferLimits{transfers, kStreamsPerConnection, kConnectionsPerHost};
}

}  // namespace

ItemsInFlight::ItemsInFlight(std::vector<UpdateItem*> items, const ItemFetch::Place& place, net::Session& session,
                             int transfers, fetch::RetryPolicy& retries, const AbortSignal& abort,
                             const RunObserver& observer, RunLog& log, std::uint32_t runReceived)
    : m_place(place),
      m_session(session),
      m_transfers(transfers < 1 ? 1 : transfers),
      m_abort(abort),
      m_observer(observer),
      m_log(log),
      m_retries(retries),
      m_group(session, GroupLimits(m_transfers)),
      m_runReceived(runReceived) {
    m_slots.reserve(items.size());
    for (UpdateItem* item : items) m_slots.push_back(Slot{item});
    m_fetches.resize(m_slots.size());
}

// The group calls no sink as it ends, whatever it still holds.
ItemsInFlight::~ItemsInFlight() = default;

ItemsInFlight::Result ItemsInFlight::FetchAll() {
    try {
        StartMore();
        while (!m_failed && !m_cancelled && (m_group.Running() + m_group.Queued() > 0)) {
            m_group.Run();
            if (m_session.IsAborted() || m_abort.IsRaised()) break;
        }
    } catch (const net::NetworkException& e) {
        // The transfers' library itself failed: the item shown is the one the user hears of.
        const std::size_t shown = m_oldest < m_slots.size() ? m_oldest : 0;
        if (!m_failed && !m_slots.empty()) {
            const FailureText failure = FailureText::OfNetwork(e, m_slots[shown].item->szName);
            m_log.Printf("item %s failed: %s", m_slots[shown].item->szName, failure.Detail().c_str());
            ReportFailure(*m_slots[shown].item, failure.Shown());
        }
    }
    if (m_failed) return Result::failed;
    if (m_oldest < m_slots.size()) {
        if (m_observer.cancelled) m_observer.cancelled();
        return Result::cancelled;
    }
    return Result::verified;
}

std::vector<VerifiedDownload> ItemsInFlight::TakeVerified() { return std::move(m_verified); }

void ItemsInFlight::StartMore() {
    while (!m_failed && !m_cancelled && m_next < m_slots.size() &&
           m_inFlight < static_cast<std::size_t>(m_transfers)) {
        if (m_abort.IsRaised()) {
            StopAll();
            return;
        }
        StartItem(m_next++);
    }
}

void ItemsInFlight::StartItem(std::size_t index) {
    ItemFetch::Listener listener{
        [this, index] { OnAttempt(index); },
        [this, index](std::uint32_t fileSize, std::uint32_t fileReceived) { OnProgress(index, fileSize, fileReceived); },
        [this, index] { OnEnded(index); }};
    m_fetches[index] = std::make_unique<ItemFetch>(*m_slots[index].item, m_place, m_group, m_retries, m_abort, m_log,
                                                   std::move(listener));
    m_slots[index].state = Slot::State::inFlight;
    ++m_inFlight;
    // Kept in a local: the fetch may end (and be let go) before Start returns.
    ItemFetch& fetch = *m_fetches[index];
    fetch.Start();
}

void ItemsInFlight::OnAttempt(std::size_t index) {
    // A new attempt starts the item's figures over: the run's figures lose what a failed attempt counted.
    Slot& slot = m_slots[index];
    m_runReceived -= slot.fileReceived;
    slot.fileSize = slot.fileReceived = 0;
    if (index == m_oldest && !m_failed) ShowStarted(slot);
}

void ItemsInFlight::OnProgress(std::size_t index, std::uint32_t fileSize, std::uint32_t fileReceived) {
    Slot& slot = m_slots[index];
    m_runReceived += fileReceived - slot.fileReceived;  // unsigned 32-bit: wraps like the bar's counter
    slot.fileSize = fileSize;
    slot.fileReceived = fileReceived;
    if (m_oldest < m_slots.size() && m_slots[m_oldest].shown && !m_failed) ShowFigures(m_slots[m_oldest]);
}

void ItemsInFlight::OnEnded(std::size_t index) {
    // Only the outermost end lets the ended fetches go: an inner one may have come from a fetch
    // started (or stopped) while an outer one was still ending.
    if (m_endDepth++ == 0) m_ended.clear();
    m_ended.push_back(std::move(m_fetches[index]));
    --m_inFlight;
    Ended(index, m_ended.back()->Result());
    if (!m_failed && !m_cancelled) StartMore();
    --m_endDepth;
}

void ItemsInFlight::Ended(std::size_t index, const ItemFetch::Outcome& outcome) {
    Slot& slot = m_slots[index];
    switch (outcome.kind) {
    case ItemFetch::Outcome::Kind::verified:
        slot.state = Slot::State::verified;
        if (outcome.download) m_verified.push_back(*outcome.download);
        if (index == m_oldest && !m_failed) ShowOldest();
        return;
    case ItemFetch::Outcome::Kind::cancelled:
        slot.state = Slot::State::stopped;
        if (!m_failed && !m_cancelled) {
            m_cancelled = true;
            StopAll();
        }
        return;
    case ItemFetch::Outcome::Kind::failed:
        slot.state = Slot::State::stopped;
        // Cancel came first: the user asked for the end, no box.
        if (m_failed || m_cancelled) return;
        ReportFailure(*slot.item, outcome.failure ? outcome.failure->Shown() : std::string());
        return;
    }
}

void ItemsInFlight::ReportFailure(const UpdateItem& item, const std::string& text) {
    m_failed = true;
    if (m_observer.failed) m_observer.failed(item, text);
    StopAll();
}

void ItemsInFlight::StopAll() { m_group.Stop(); }

// The oldest item arrived: it is reported verified, and so is every later one that came before
// it, until the oldest still in flight, whose start (and figures so far) are shown next.
void ItemsInFlight::ShowOldest() {
    while (m_oldest < m_slots.size() && m_slots[m_oldest].state == Slot::State::verified) {
        Slot& slot = m_slots[m_oldest];
        if (!slot.shown) {
            ShowStarted(slot);
            ShowFigures(slot);
        }
        if (m_observer.itemVerified) m_observer.itemVerified(*slot.item);
        ++m_oldest;
    }
    if (m_oldest >= m_slots.size()) return;
    Slot& next = m_slots[m_oldest];
    if (next.state != Slot::State::inFlight) return;  // not started yet: shown at its first attempt
    ShowStarted(next);
    if (next.fileReceived > 0 || next.fileSize > 0) ShowFigures(next);
}

void ItemsInFlight::ShowStarted(Slot& slot) {
    slot.shown = true;
    if (m_observer.itemStarted) m_observer.itemStarted(*slot.item);
}

void ItemsInFlight::ShowFigures(const Slot& slot) {
    if (m_observer.bytesReceived)
        m_observer.bytesReceived(*slot.item, RunProgress{slot.fileSize, slot.fileReceived, m_runReceived});
}
