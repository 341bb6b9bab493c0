#include "platform/net/curl/HandlePool.h"

#include "platform/net/NetworkException.h"

#include <utility>

namespace net::detail {

TransferHandles HandlePool::Borrow() {
    TransferHandles handles;
    {
        thread::MutexLock lock(m_mutex);
        handles.multi = std::move(m_multi);
        handles.easy = std::move(m_easy);
    }
    if (!handles.multi) handles.multi.reset(curl_multi_init());
    if (!handles.easy) handles.easy.reset(curl_easy_init());
    if (!handles.multi || !handles.easy)
        throw NetworkException(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    return handles;
}

void HandlePool::GiveBack(TransferHandles handles) {
    // Back to libcurl's defaults: the handle must hold no pointer into the ended transfer.
    // Open connections and resolved names are not options and stay.
    if (handles.easy) curl_easy_reset(handles.easy.get());
    thread::MutexLock lock(m_mutex);
    if (!m_multi) m_multi = std::move(handles.multi);
    if (!m_easy) m_easy = std::move(handles.easy);
}

TransferHandles HandlePool::Fresh() {
    TransferHandles handles;
    handles.multi.reset(curl_multi_init());
    handles.easy.reset(curl_easy_init());
    if (!handles.multi || !handles.easy)
        throw NetworkException(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    return handles;
}

}  // namespace net::detail
