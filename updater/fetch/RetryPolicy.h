#pragma once
// Whether an item that failed on a site is tried there again, and after how long. Rules only:
// the caller says what happened and when, and does the waiting and the fetching itself.
// For the one thread that schedules the run's transfers.
#include <chrono>
#include <functional>
#include <optional>

namespace fetch {

struct RetryLimits {
    int attemptsPerSite = 4;
    // The wait before the second attempt; it doubles for each one after (1 s, 2 s, 4 s), and
    // each wait gets up to a quarter more at random, so that many items failing together do
    // not all come back at the same moment.
    std::chrono::milliseconds firstWait{1000};
    // A server's Retry-After is waited instead, but never longer than this.
    std::chrono::milliseconds longestAskedWait{60000};
    // What a run may spend waiting for retries, all items together (waits that overlap count once).
    std::chrono::milliseconds runWaitBudget{120000};
};

struct RetryFailure {
    bool transient = false;  // it may pass: a dropped connection, a time-out, a cut body, 503 ...
    std::optional<std::chrono::seconds> retryAfter;  // the wait the server asked for
};

struct RetryDecision {
    enum class Next { sameSite, nextSite };
    enum class Reason {
        transient,        // sameSite, after `wait`
        permanent,        // 404, 403, a digest mismatch ...: this site would answer the same
        attemptsUsed,     // the site had all its attempts
        waitBudgetSpent,  // the run has waited all it may
    };
    Next next = Next::nextSite;
    Reason reason = Reason::permanent;
    std::chrono::milliseconds wait{0};
};

class RetryPolicy {
public:
    using Clock = std::chrono::steady_clock;

    // random gives a number in [0, 1) for each wait's random part; empty: a generator of its own.
    explicit RetryPolicy(RetryLimits limits = {}, std::function<double()> random = {});

    // After a failed attempt of an item on a site. attemptsOnSite counts that item's attempts on
    // that site so far, the failed one included. A retry's wait is counted as spent from `now`.
    RetryDecision AfterFailure(int attemptsOnSite, const RetryFailure& failure, Clock::time_point now);

    // The time the run has spent waiting so far (overlapping waits counted once).
    std::chrono::milliseconds Waited() const { return m_waited; }

private:
    std::chrono::milliseconds WaitFor(int attemptsOnSite, const RetryFailure& failure);

    RetryLimits m_limits;
    std::function<double()> m_random;
    std::chrono::milliseconds m_waited{0};
    Clock::time_point m_waitsEnd{};  // the end of the latest wait granted
};

}  // namespace fetch
