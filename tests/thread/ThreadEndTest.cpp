/*
 * Checks that calls registered with ThreadEnd run on the thread that registered them, in order and
 * before join returns. Record appends its number and thread id to a CallLog under the log's mutex,
 * and the tests judge the log after joining.
 */
#include "platform/thread/ThreadEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct CallLog {
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> calls;  // (call number, thread it ran on)
};

struct Call {
    CallLog* log;
    int number;
};

void Record(void* state) {
    Call* call = static_cast<Call*>(state);
    std::lock_guard lock(call->log->mutex);
    call->log->calls.emplace_back(call->number, std::this_thread::get_id());
}

TEST(ThreadEnd, CallsRunOnTheEndingThreadInTheirOrderBeforeItIsJoined) {
    CallLog log;
    Call first{&log, 1};
    Call second{&log, 2};
    std::thread::id worker;
    std::atomic<bool> calledEarly{false};
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        thread::ThreadEnd::Register(&Record, &first);
        thread::ThreadEnd::Register(&Record, &second);
        // The lock ends with the lambda, so Record can take the same mutex when the thread ends;
        // held any longer, it would deadlock.
        std::lock_guard lock(log.mutex);
        calledEarly = !log.calls.empty();
    });
    thread.join();
    EXPECT_FALSE(calledEarly);
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0], std::make_pair(1, worker));
    EXPECT_EQ(log.calls[1], std::make_pair(2, worker));
}

TEST(ThreadEnd, EachThreadEndsOnlyWhatItRegistered) {
    CallLog log;
    std::vector<Call> calls;
    // Filled completely before a thread starts, because a later push_back could move the elements
    // the threads point at.
    for (int i = 0; i < 8; ++i) calls.push_back({&log, i});
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { thread::ThreadEnd::Register(&Record, &calls[i]); });
    for (auto& t : threads) t.join();
    ASSERT_EQ(log.calls.size(), 8u);
    std::vector<int> seen;
    for (const auto& [number, id] : log.calls) seen.push_back(number);
    // Threads may end in any order, hence the sort; a lost or doubled call still shows.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
