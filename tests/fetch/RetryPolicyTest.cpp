/*
 * Checks what RetryPolicy decides after a failed fetch: wait and try the same site, or go to the
 * next one, and why. AfterFailure() takes the number of the failed attempt, the failure and the
 * current time, and charges the wait to a budget shared by the whole run. Time and randomness are
 * handed in, so the waits can be checked exactly and no test really waits.
 */
#include "updater/fetch/RetryPolicy.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fetch::RetryDecision;
using fetch::RetryFailure;
using fetch::RetryPolicy;
using Next = RetryDecision::Next;
using Reason = RetryDecision::Reason;
using namespace std::chrono_literals;

// Worth retrying, and with no Retry-After from the server.
const RetryFailure transient{true, std::nullopt};
const RetryPolicy::Clock::time_point start{};

TEST(RetryPolicy, WaitsDoubleWithUpToAQuarterMoreAndASiteGetsFourAttempts) {
    struct Case {
        double random;
        std::vector<std::chrono::milliseconds> waits;  // after the 1st, 2nd and 3rd failure
    };
    // The wait is 1000 ms doubled per attempt, times 1 + random / 4. For 0.5 the third is 4000 x
    // 1.125 = 4500 ms; for 0.9996 the first is 1249.9 ms, cut to 1249.
    for (const Case& c : {Case{0.0, {1000ms, 2000ms, 4000ms}}, Case{0.5, {1125ms, 2250ms, 4500ms}},
                          Case{0.9996, {1249ms, 2499ms, 4999ms}}}) {
        RetryPolicy policy({}, [&] { return c.random; });
        auto now = start;
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const RetryDecision decision = policy.AfterFailure(attempt, transient, now);
            EXPECT_EQ(decision.next, Next::sameSite);
            EXPECT_EQ(decision.wait, c.waits[attempt - 1]) << c.random << " attempt " << attempt;
            // Moves on to the end of the wait, as a real caller would, so the waits follow each
            // other without overlapping.
            now += decision.wait;
        }
        const RetryDecision fourth = policy.AfterFailure(4, transient, now);
        EXPECT_EQ(fourth.next, Next::nextSite);
        EXPECT_EQ(fourth.reason, Reason::attemptsUsed);
    }
}

TEST(RetryPolicy, TheServersRetryAfterIsWaitedInsteadUpToAMinute) {
    RetryPolicy policy({}, [] { return 0.5; });
    // Exactly 7 s: neither the doubling nor the random share is added to a time the server gave.
    EXPECT_EQ(policy.AfterFailure(1, {true, 7s}, start).wait, 7s);
    EXPECT_EQ(policy.AfterFailure(2, {true, 0s}, start).wait, 0s);
    EXPECT_EQ(policy.AfterFailure(3, {true, 3600s}, start).wait, 60s);
}

TEST(RetryPolicy, APermanentFailureGoesToTheNextSiteAtOnce) {
    RetryPolicy policy;
    // The Retry-After of 5 s is ignored, since this site is not asked again, and nothing is
    // charged to the budget.
    const RetryDecision decision = policy.AfterFailure(1, {false, 5s}, start);
    EXPECT_EQ(decision.next, Next::nextSite);
    EXPECT_EQ(decision.reason, Reason::permanent);
    EXPECT_EQ(policy.Waited(), 0ms);
}

// Items failing together wait together: the run's budget counts the time covered by waits.
TEST(RetryPolicy, TheRunWaitsTwoMinutesAtMostWithOverlappingWaitsCountedOnce) {
    RetryPolicy policy({}, [] { return 0.0; });
    // All 64 waits cover the same second, so together they cost 1 s, not 64.
    for (int item = 0; item < 64; ++item) EXPECT_EQ(policy.AfterFailure(1, transient, start).next, Next::sameSite);
    EXPECT_EQ(policy.Waited(), 1s);
    // Half of this one lies within the first second.
    EXPECT_EQ(policy.AfterFailure(2, transient, start + 500ms).wait, 2s);
    // That wait runs from 0.5 s to 2.5 s; the part up to 1 s was already counted, so 1.5 s is
    // added.
    EXPECT_EQ(policy.Waited(), 2500ms);

    auto now = start + 2500ms;
    EXPECT_EQ(policy.AfterFailure(1, {true, 60s}, now).next, Next::sameSite);
    now += 60s;
    EXPECT_EQ(policy.AfterFailure(1, {true, 57s}, now).next, Next::sameSite);  // 119.5 s
    now += 57s;
    // One more second would make 120.5 s, over the two minutes. The refused wait is not charged,
    // so the total stays at 119.5 s.
    const RetryDecision over = policy.AfterFailure(1, transient, now);
    EXPECT_EQ(over.next, Next::nextSite);
    EXPECT_EQ(over.reason, Reason::waitBudgetSpent);
    EXPECT_EQ(policy.Waited(), 119500ms);
    EXPECT_EQ(policy.AfterFailure(1, {true, 0s}, now).next, Next::sameSite);  // costs nothing more
}

}  // namespace
