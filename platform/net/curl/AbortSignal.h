#pragma once

#include <curl/curl.h>

#include <atomic>
#include <vector>

#include "platform/thread/Mutex.h"

namespace net::detail {

// The abort switch of a session, shared with its transfers. Transfers register the multi
// handle they poll on, so an abort from another thread wakes a poll at once.
class AbortSignal {
public:
    void Abort();
    bool IsAborted() const { return m_aborted.load(std::memory_order_acquire); }

    void Attach(CURLM* multi);
    void Detach(CURLM* multi);

private:
    std::atomic<bool> m_aborted{false};
    thread::Mutex m_mutex;
    std::vector<CURLM*> m_waiting QUILLARN_GUARDED_BY(m_mutex);  // a handle is never freed while listed
};

}  // namespace net::detail
