#pragma once

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace net::detail {

// The abort switch of a session, shared with its transfers. Transfers register the multi
// handle they poll on, so an abort from another thread wakes a poll at once.
class AbortSignal
{
public:
    void Abort();
    bool IsAborted() const { return m_aborted.load(std::memory_order_acquire); }

    void Attach(CURLM* multi);
    void Detach(CURLM* multi);

private:
    std::atomic<bool> m_aborted{false};
    std::mutex m_mutex;
    std::vector<CURLM*> m_waiting;  // guarded by m_mutex; a handle is never freed while listed
};

}  // namespace net::detail
