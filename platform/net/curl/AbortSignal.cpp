#include "platform/net/curl/AbortSignal.h"

#include <algorithm>

namespace net::detail {

void AbortSignal::Abort() {
    m_aborted.store(true, std::memory_order_release);
    thread::MutexLock lock(m_mutex);
    for (CURLM* multi : m_waiting)
        curl_multi_wakeup(multi);  // also makes the next poll return at once if none is running
}

void AbortSignal::Attach(CURLM* multi) {
    thread::MutexLock lock(m_mutex);
    m_waiting.push_back(multi);
}

void AbortSignal::Detach(CURLM* multi) {
    thread::MutexLock lock(m_mutex);
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), multi), m_waiting.end());
}

}  // namespace net::detail
