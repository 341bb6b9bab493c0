#pragma once
// Many GETs of one session at once, driven together on the calling thread: over HTTP/2 (https
// sites that offer it) as streams of one connection, over HTTP/1.1 on a few kept-alive
// connections per host. Each transfer pushes its head and body blocks to a sink of the caller
// as they arrive, so memory does not grow with the number of transfers.
#include "platform/net/ByteRange.h"
#include "platform/net/TransferResult.h"
#include "platform/net/TransferSink.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {

class Session;

namespace detail {
class AbortSignal;
class GroupTransfer;
class GroupHandles;
}  // namespace detail

struct TransferLimits {
    int inFlight = 64;              // transfers running at once; 1: one after another
    int streamsPerConnection = 64;  // HTTP/2 streams sharing one connection
    int connectionsPerHost = 6;     // HTTP/1.1 connections to one host (kept alive between transfers)
};

struct TransferRequest {
    std::string url;     // http or https, redirects included
    RangeRequest range;  // start 0: the whole body
    // Not started before this much time has passed (a retry's wait); the group keeps the other
    // transfers running meanwhile.
    std::chrono::milliseconds startAfter{0};
};

// Uses the session's agent, time-outs, extra authority and abort switch: Session::Abort (from
// any thread) ends every transfer at once, and a transfer that receives no byte for the
// session's receive time-out fails as timed out. Everything else is for the calling thread.
class TransferGroup {
public:
    // The session must outlive the group.
    explicit TransferGroup(Session& session, TransferLimits limits = {});
    ~TransferGroup();
    TransferGroup(const TransferGroup&) = delete;
    TransferGroup& operator=(const TransferGroup&) = delete;

    // Queues a transfer; it starts when a place is free, in the order added. The sink must live
    // until its OnDone. May be called from a sink's callbacks.
    void Add(TransferRequest request, TransferSink& sink);

    // Drives the transfers until none is queued or running, calling the sinks as things arrive.
    // Returns early after Stop, or after the session was aborted: every transfer then ends
    // (failed with the abort) and transfers added from those ends stay queued for the next Run.
    // An exception thrown by a sink ends every transfer without further calls and comes out of
    // here; NetworkException when libcurl itself fails.
    void Run();

    // Ends every transfer queued or running (each ends as stopped) and makes Run return; at once
    // when called outside Run, as soon as libcurl is back when called from a sink.
    void Stop();

    std::size_t Running() const { return m_running.size(); }
    std::size_t Queued() const { return m_ready.size() + m_waiting.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        TransferRequest request;
        TransferSink* sink;
    };

    bool HasWork() const { return !m_running.empty() || Queued() > 0; }
    void StartDue();
    void Start(Pending pending);
    void Perform();
    void EndFinished();
    void EndStalled();
    void EndAll(TransferResult::Outcome outcome, const std::optional<NetworkException>& error);
    bool StoppedOnRequest();
    void End(detail::GroupTransfer* transfer, const TransferResult& result);
    std::unique_ptr<detail::GroupTransfer> Detach(detail::GroupTransfer* transfer);
    void Poll();
    int PollWaitMs() const;
    void RethrowSinkError();

    Session& m_session;
    TransferLimits m_limits;
    std::shared_ptr<detail::AbortSignal> m_abort;
    std::unique_ptr<detail::GroupHandles> m_handles;
    std::vector<std::unique_ptr<detail::GroupTransfer>> m_running;
    std::deque<Pending> m_ready;
    std::multimap<Clock::time_point, Pending> m_waiting;  // by the time each may start
    bool m_driving = false;                               // inside Run
    bool m_stopRequested = false;
    std::exception_ptr m_sinkError;
};

}  // namespace net
