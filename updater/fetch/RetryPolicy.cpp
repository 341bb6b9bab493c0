/*
 * Decides after each failure between another try on the same site and the next site, and charges
 * granted waits to one budget for the run. AfterFailure asks WaitFor for the length, then counts
 * only the time that earlier waits do not cover.
 */
#include "updater/fetch/RetryPolicy.h"

#include <algorithm>
#include <memory>
#include <random>
#include <utility>

namespace fetch {

namespace {

std::function<double()> OwnRandom() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

}  // namespace

RetryPolicy::RetryPolicy(RetryLimits limits, std::function<double()> random)
    : m_limits(limits), m_random(random ? std::move(random) : OwnRandom()) {}

RetryDecision RetryPolicy::AfterFailure(int attemptsOnSite, const RetryFailure& failure, Clock::time_point now) {
    using Next = RetryDecision::Next;
    using Reason = RetryDecision::Reason;
    if (!failure.transient) return {Next::nextSite, Reason::permanent};
    if (attemptsOnSite >= m_limits.attemptsPerSite) return {Next::nextSite, Reason::attemptsUsed};

    const std::chrono::milliseconds wait = WaitFor(attemptsOnSite, failure);
    // Only the part of this wait that no earlier wait covers costs the run more time.
    const Clock::time_point end = now + wait;
    // If a wait ends at 4 s and another item at 1 s is given 4 s, the end moves to 5 s and only 1
    // s is added.
    const auto added = std::max(end - std::max(now, m_waitsEnd), Clock::duration::zero());
    const auto addedMs = std::chrono::ceil<std::chrono::milliseconds>(added);
    // A refusal leaves the total and the latest end untouched, so a shorter or overlapping wait
    // may still be granted later.
    if (m_waited + addedMs > m_limits.runWaitBudget) return {Next::nextSite, Reason::waitBudgetSpent};
    m_waited += addedMs;
    m_waitsEnd = std::max(m_waitsEnd, end);
    return {Next::sameSite, Reason::transient, wait};
}

std::chrono::milliseconds RetryPolicy::WaitFor(int attemptsOnSite, const RetryFailure& failure) {
    if (failure.retryAfter)
        return std::min(std::chrono::duration_cast<std::chrono::milliseconds>(*failure.retryAfter),
                        m_limits.longestAskedWait);
    // The cap of 20 keeps the shift below in range however many attempts are allowed.
    const int doublings = std::clamp(attemptsOnSite - 1, 0, 20);
    const std::chrono::milliseconds base = m_limits.firstWait * (1LL << doublings);
    // Third attempt failed, firstWait 1000 ms: two doublings give 4000 ms, and a random 0.5 adds
    // an eighth, 4500 ms in all.
    const double share = std::clamp(m_random(), 0.0, 1.0) / 4;
    return base + std::chrono::milliseconds(static_cast<long long>(static_cast<double>(base.count()) * share));
}

}  // namespace fetch
