#pragma once

#include "platform/net/curl/CurlHandles.h"

#include "platform/thread/Mutex.h"

namespace net::detail {

// The libcurl handles a session lends its transfers one after another. libcurl keeps finished
// connections (and resolved names) in the multi handle, so a request to a site already talked
// to goes out on the open connection instead of a new one; the easy handle keeps its buffers.
// A transfer that starts while another one still holds the kept handles gets fresh ones.
class HandlePool {
public:
    // Kept handles when they are free, fresh ones otherwise. Throws NetworkException when
    // libcurl cannot make a handle.
    TransferHandles Borrow();

    // Ends a transfer's loan. The easy handle must be out of the multi handle; pass a null easy
    // handle when its transfer stopped half-way (its state is then not worth keeping).
    void GiveBack(TransferHandles handles);

    // Fresh handles for a transfer that belongs to no session.
    static TransferHandles Fresh();

private:
    thread::Mutex m_mutex;
    MultiHandle m_multi QUILLARN_GUARDED_BY(m_mutex);  // null while lent
    EasyHandle m_easy QUILLARN_GUARDED_BY(m_mutex);    // null while lent
};

}  // namespace net::detail
