/*
 * Opens URLs for one session. The transfers it starts share the session's abort signal and its
 * pool of curl handles, so one Abort reaches them all and later transfers can reuse open
 * connections. A file is handed out only after the final response's headers are in.
 */
#include "platform/net/Session.h"

#include "platform/net/NetworkException.h"
#include "platform/net/curl/AbortSignal.h"
#include "platform/net/curl/CurlGlobal.h"
#include "platform/net/curl/HandlePool.h"
#include "platform/net/curl/RequestSetup.h"
#include "platform/net/curl/Transfer.h"

#include <utility>

namespace net {

Session::Session(std::string agent, SessionOptions options)
    : m_agent(std::move(agent)),
      m_options(options),
      m_abort(std::make_shared<detail::AbortSignal>()),
      m_handles(std::make_shared<detail::HandlePool>()) {
    detail::EnsureCurlGlobalInit();
}

Session::~Session() = default;

std::unique_ptr<HttpFile> Session::OpenUrl(const std::string& url, unsigned context, unsigned flags) {
    return OpenUrl(url, context, flags, RangeRequest{});
}

std::unique_ptr<HttpFile> Session::OpenUrl(const std::string& url, unsigned /*context*/, unsigned /*flags*/,
                                           const RangeRequest& range) {
    // Checked before any handle is borrowed from the pool.
    if (IsAborted())
        throw NetworkException(CURLE_ABORTED_BY_CALLBACK, "The transfer was aborted: the session is closing");
    const detail::TransferOptions options = detail::SessionRequestOptions(m_agent, m_options, range);
    auto transfer = std::make_unique<detail::Transfer>(url, options, m_abort, m_handles);
    // If this throws, the transfer's destructor gives its multi handle back to the pool and no
    // file is created.
    transfer->WaitForHeaders();
    return std::make_unique<HttpFile>(std::move(transfer));
}

void Session::Abort() { m_abort->Abort(); }

bool Session::IsAborted() const { return m_abort->IsAborted(); }

}  // namespace net
