#pragma once
// The fetch of a run's items through one transfer group: up to `transfers` items in flight at
// once, each started when a place is free, in queue order. The observer hears about the items
// in queue order, as if they came one after another: the item shown is the oldest still in
// flight, and an item that arrived early is reported when every item before it has. The
// run's byte count takes in every item's bytes, though. The first failure is reported (once)
// and stops every other transfer; the abort signal stops them all; either way each part
// received so far stays in the download folder with its record.
// Everything happens on the calling thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/net/TransferGroup.h"
#include "updater/fetch/ItemFetch.h"
#include "updater/fetch/RetryPolicy.h"
#include "updater/records/DigestCache.h"

namespace net {
class Session;
}  // namespace net
class AbortSignal;
class RunLog;
struct RunObserver;
struct UpdateItem;

class ItemsInFlight {
public:
    enum class Result { verified, failed, cancelled };

    // transfers: items in flight at once. retries: the run's policy, whose wait budget all the
    // run's items share. runReceived: the run's bytes before these items (32 bits: it wraps
    // like the bar's counter). Throws net::NetworkException when the transfers' library cannot
    // be set up.
    ItemsInFlight(std::vector<UpdateItem*> items, const ItemFetch::Place& place, net::Session& session, int transfers,
                  fetch::RetryPolicy& retries, const AbortSignal& abort, const RunObserver& observer, RunLog& log,
                  std::uint32_t runReceived);
    ~ItemsInFlight();
    ItemsInFlight(const ItemsInFlight&) = delete;
    ItemsInFlight& operator=(const ItemsInFlight&) = delete;

    // Fetches every item; a failure or cancellation has been reported when this returns.
    Result FetchAll();
    // The run's bytes so far, these items' included.
    std::uint32_t RunReceived() const { return m_runReceived; }
    // The verified items' files, for the installation's digest cache, in the order they arrived
    // (the run puts all its items' in queue order).
    std::vector<VerifiedDownload> TakeVerified();

private:
    struct Slot {
        enum class State { queued, inFlight, verified, stopped };
        UpdateItem* item = nullptr;
        State state = State::queued;
        bool shown = false;  // its start was reported
        std::uint32_t fileSize = 0;
        std::uint32_t fileReceived = 0;
    };

    void StartMore();
    void StartItem(std::size_t index);
    void OnAttempt(std::size_t index);
    void OnProgress(std::size_t index, std::uint32_t fileSize, std::uint32_t fileReceived);
    void OnEnded(std::size_t index);
    void Ended(std::size_t index, const ItemFetch::Outcome& outcome);
    void StopAll();
    void ShowOldest();
    void ShowStarted(Slot& slot);
    void ShowFigures(const Slot& slot);
    void ReportFailure(const UpdateItem& item, const std::string& text);

    std::vector<Slot> m_slots;
    const ItemFetch::Place& m_place;
    net::Session& m_session;
    const int m_transfers;
    const AbortSignal& m_abort;
    const RunObserver& m_observer;
    RunLog& m_log;
    fetch::RetryPolicy& m_retries;
    net::TransferGroup m_group;

    std::vector<std::unique_ptr<ItemFetch>> m_fetches;  // by slot; only those in flight are held
    // Fetches that ended, let go at the next outermost end: one may still be on the stack.
    std::vector<std::unique_ptr<ItemFetch>> m_ended;
    int m_endDepth = 0;
    std::size_t m_next = 0;      // the next slot to start
    std::size_t m_inFlight = 0;  // started and not ended
    std::size_t m_oldest = 0;    // the first slot not reported verified
    std::uint32_t m_runReceived;
    bool m_failed = false;
    bool m_cancelled = false;
    std::vector<VerifiedDownload> m_verified;
};
