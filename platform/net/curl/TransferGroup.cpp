/*
 * Drives many transfers through one curl multi handle on the thread that calls Run. Requests wait
 * in a delayed or a ready queue and start as slots free up; an ended transfer is detached before
 * its sink gets OnDone. Run repeats one round: start what is due, let libcurl work, rethrow a
 * sink's exception, end finished and stalled transfers, then poll. Sinks may call Add or Stop from
 * OnDone, since Add only queues and Stop during Run only sets a flag read between the steps.
 */
#include "platform/net/TransferGroup.h"

#include "platform/net/Session.h"
#include "platform/net/curl/AbortSignal.h"
#include "platform/net/curl/CurlGlobal.h"
#include "platform/net/curl/GroupTransfer.h"

#include <algorithm>
#include <utility>

namespace net {

namespace detail {

struct GroupHandles {
    MultiHandle multi;
};

}  // namespace detail

namespace {

using detail::GroupTransfer;

// Polls wake up at least this often; libcurl's own timers and the stall deadlines shorten it.
constexpr int longestPollMs = 1000;

void CheckMulti(CURLMcode code) {
    if (code != CURLM_OK) throw NetworkException(CURLE_FAILED_INIT, curl_multi_strerror(code));
}

NetworkException AbortFailure() {
    return NetworkException(CURLE_ABORTED_BY_CALLBACK, "The transfer was aborted: the session is closing");
}

TransferResult NeverStarted(TransferResult::Outcome outcome, std::optional<NetworkException> error) {
    TransferResult result;
    result.outcome = outcome;
    result.error = std::move(error);
    return result;
}

}  // namespace

TransferGroup::TransferGroup(Session& session, TransferLimits limits)
    : m_session(session),
      m_limits(limits),
      m_abort(session.m_abort),
      m_handles(std::make_unique<detail::GroupHandles>()) {
    detail::EnsureCurlGlobalInit();
    m_handles->multi.reset(curl_multi_init());
    CURLM* multi = m_handles->multi.get();
    if (multi == nullptr) throw NetworkException(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    // With 0 slots StartDue would start nothing and Run would never finish, so the limit is at
    // least 1.
    m_limits.inFlight = std::max(1, m_limits.inFlight);
    CheckMulti(curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX)));
    CheckMulti(curl_multi_setopt(multi, CURLMOPT_MAX_CONCURRENT_STREAMS,
                                 static_cast<long>(std::max(1, m_limits.streamsPerConnection))));
    // libcurl reads 0 here as no limit, so a setting of 0 or less becomes 1 instead.
    CheckMulti(curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                                 static_cast<long>(std::max(1, m_limits.connectionsPerHost))));
    m_abort->Attach(multi);  // before the first poll, so no abort can slip past it
}

// Drops running transfers without calling their sinks. The abort signal lets go of the multi
// handle while it still exists, and each easy handle leaves it before clear destroys the transfer.
TransferGroup::~TransferGroup() {
    m_abort->Detach(m_handles->multi.get());
    for (const auto& transfer : m_running) curl_multi_remove_handle(m_handles->multi.get(), transfer->Easy());
    m_running.clear();
}

// Keeps only a pointer to the sink, which must therefore live until its OnDone. A delay of zero or
// less goes straight to the ready queue.
void TransferGroup::Add(TransferRequest request, TransferSink& sink) {
    if (request.startAfter <= std::chrono::milliseconds(0))
        m_ready.push_back(Pending{std::move(request), &sink});
    else
        m_waiting.emplace(Clock::now() + request.startAfter, Pending{std::move(request), &sink});
}

void TransferGroup::Stop() {
    if (m_driving)
        m_stopRequested = true;  // libcurl may be calling a sink: Run ends them once it is back
    else
        EndAll(TransferResult::Outcome::stopped, std::nullopt);
}

void TransferGroup::Run() {
    m_driving = true;
    m_stopRequested = false;
    // Clears the flag on return and on exceptions alike; if it stayed set, a later Stop outside
    // Run would only leave a request that nobody acts on.
    struct DrivingEnds {
        TransferGroup& group;
        ~DrivingEnds() { group.m_driving = false; }
    } drivingEnds{*this};

    while (HasWork()) {
        if (m_abort->IsAborted()) {
            EndAll(TransferResult::Outcome::failed, AbortFailure());
            return;
        }
        StartDue();
        if (StoppedOnRequest()) return;
        Perform();
        RethrowSinkError();
        if (StoppedOnRequest()) return;
        EndFinished();
        if (StoppedOnRequest()) return;
        EndStalled();
        if (StoppedOnRequest()) return;
        // The last transfer may just have ended; with nothing left, polling would only delay the
        // return.
        if (HasWork()) Poll();
    }
}

bool TransferGroup::StoppedOnRequest() {
    if (!m_stopRequested) return false;
    m_stopRequested = false;
    EndAll(TransferResult::Outcome::stopped, std::nullopt);
    return true;
}

void TransferGroup::StartDue() {
    const auto now = Clock::now();
    while (!m_waiting.empty() && m_waiting.begin()->first <= now) {
        m_ready.push_back(std::move(m_waiting.begin()->second));
        m_waiting.erase(m_waiting.begin());
    }
    // With 4 slots, 3 transfers running and 2 requests ready, one starts and one stays queued. A
    // request that Start rejects takes no slot, so the next one gets its chance.
    while (!m_ready.empty() && m_running.size() < static_cast<std::size_t>(m_limits.inFlight)) {
        Pending pending = std::move(m_ready.front());
        m_ready.pop_front();
        Start(std::move(pending));
    }
}

void TransferGroup::Start(Pending pending) {
    std::unique_ptr<GroupTransfer> transfer;
    try {
        transfer = std::make_unique<GroupTransfer>(
            pending.request,
            detail::SessionRequestOptions(m_session.GetAgent(), m_session.GetOptions(), pending.request.range),
            *pending.sink, m_sinkError);
    } catch (const NetworkException& e) {  // a request that cannot be sent as asked (a bad range condition ...)
        pending.sink->OnDone(NeverStarted(TransferResult::Outcome::failed, e));
        return;
    }
    CheckMulti(curl_multi_add_handle(m_handles->multi.get(), transfer->Easy()));
    m_running.push_back(std::move(transfer));
}

void TransferGroup::Perform() {
    int running = 0;
    CheckMulti(curl_multi_perform(m_handles->multi.get(), &running));
}

void TransferGroup::EndFinished() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_handles->multi.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        GroupTransfer* transfer = GroupTransfer::Of(message->easy_handle);
        const CURLcode code = message->data.result;  // the message dies with the handle's removal
        End(transfer, transfer->Finished(code));
    }
}

void TransferGroup::EndStalled() {
    const auto now = Clock::now();
    // Collected first, because End erases from m_running and would upset a loop over it.
    std::vector<GroupTransfer*> stalled;
    for (const auto& transfer : m_running) {
        auto deadline = transfer->StallDeadline();
        if (deadline && *deadline <= now) stalled.push_back(transfer.get());
    }
    const int limitMs = m_session.GetOptions().receiveTimeoutMs;
    for (GroupTransfer* transfer : stalled) {
        NetworkException timedOut(CURLE_OPERATION_TIMEDOUT, std::string(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)) +
                                                                ": no data for " + std::to_string(limitMs) + " ms");
        End(transfer, transfer->Ended(TransferResult::Outcome::failed, std::move(timedOut)));
    }
}

// The transfer leaves m_running first, so its slot is already free, but the local owner keeps it
// alive until OnDone returns.
void TransferGroup::End(GroupTransfer* transfer, const TransferResult& result) {
    std::unique_ptr<GroupTransfer> ended = Detach(transfer);
    ended->Sink().OnDone(result);
}

// The transfer must be in m_running. Ownership passes to the caller, and the easy handle is out of
// the multi handle before the caller can destroy it.
std::unique_ptr<GroupTransfer> TransferGroup::Detach(GroupTransfer* transfer) {
    auto it = std::find_if(m_running.begin(), m_running.end(), [&](const auto& t) { return t.get() == transfer; });
    std::unique_ptr<GroupTransfer> detached = std::move(*it);
    m_running.erase(it);
    curl_multi_remove_handle(m_handles->multi.get(), detached->Easy());
    return detached;
}

void TransferGroup::EndAll(TransferResult::Outcome outcome, const std::optional<NetworkException>& error) {
    // What is there now ends; what the sinks add from their ends stays queued.
    std::vector<std::unique_ptr<GroupTransfer>> running;
    while (!m_running.empty()) running.push_back(Detach(m_running.front().get()));
    std::vector<Pending> queued(std::make_move_iterator(m_ready.begin()), std::make_move_iterator(m_ready.end()));
    m_ready.clear();
    for (auto& [start, pending] : m_waiting) queued.push_back(std::move(pending));
    m_waiting.clear();

    // Sinks hear in this order: running transfers, ready requests, then delayed ones by start
    // time.
    for (const auto& transfer : running) transfer->Sink().OnDone(transfer->Ended(outcome, error));
    for (const Pending& pending : queued) pending.sink->OnDone(NeverStarted(outcome, error));
}

// An exception must not travel through libcurl's C code, so a sink's exception waits in
// m_sinkError until curl_multi_perform is back. All other work is dropped without OnDone, and the
// exchange empties the slot so that a later Run does not throw the same error again.
void TransferGroup::RethrowSinkError() {
    if (!m_sinkError) return;
    std::exception_ptr error = std::exchange(m_sinkError, nullptr);
    while (!m_running.empty()) Detach(m_running.front().get());
    m_ready.clear();
    m_waiting.clear();
    std::rethrow_exception(error);
}

void TransferGroup::Poll() { CheckMulti(curl_multi_poll(m_handles->multi.get(), nullptr, 0, PollWaitMs(), nullptr)); }

// Gives the time to the next deadline, capped at one second: a stall deadline in 250.4 ms and a
// delayed start in 600 ms give 251. A deadline already past gives 0.
int TransferGroup::PollWaitMs() const {
    // A free slot and a ready request, such as one a sink just added from OnDone, mean no wait at
    // all.
    if (!m_ready.empty() && m_running.size() < static_cast<std::size_t>(m_limits.inFlight)) return 0;
    const auto now = Clock::now();
    auto wake = now + std::chrono::milliseconds(longestPollMs);
    for (const auto& transfer : m_running) {
        if (auto deadline = transfer->StallDeadline()) wake = std::min(wake, *deadline);
    }
    if (!m_waiting.empty()) wake = std::min(wake, m_waiting.begin()->first);
    // Rounded up: waking a moment early would only poll again.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, longestPollMs));
}

}  // namespace net
