#pragma once

#include "platform/net/HttpFile.h"
#include "platform/net/SessionOptions.h"

#include <memory>
#include <string>

namespace net {

namespace detail {
class AbortSignal;
class HandlePool;
}  // namespace detail

// Open flags callers pass by their classic values. Transfers are always binary-exact and
// nothing is ever cached, so these flags change nothing; they are accepted for the callers' sake.
inline constexpr unsigned flagTransferAscii = 0x00000001;
inline constexpr unsigned flagTransferBinary = 0x00000002;
inline constexpr unsigned flagNoCacheWrite = 0x04000000;
inline constexpr unsigned flagReload = 0x80000000;

// One HTTP session of a program run: its agent name, its time-outs, its abort switch, and its
// connections, which stay open between requests so that a run of many items to one site
// connects once.
class Session {
public:
    explicit Session(std::string agent, SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends a GET (http or https only) and returns once the response headers are in, whatever
    // the status. Throws NetworkException when no response arrives.
    // context is the caller's bookkeeping value and is not used for the transfer.
    std::unique_ptr<HttpFile> OpenUrl(const std::string& url, unsigned context, unsigned flags);
    // The same GET for the rest of a body (see RangeRequest); a range that starts at 0 asks for
    // the whole body. The reply says what came: 206 with its Content-Range, or 200 with the whole.
    std::unique_ptr<HttpFile> OpenUrl(const std::string& url, unsigned context, unsigned flags,
                                      const RangeRequest& range);

    // Thread-safe. Every read or open of this session that is blocked now or starts later
    // throws NetworkException at once, so a closing program never waits out a time-out.
    void Abort();
    bool IsAborted() const;

    const std::string& GetAgent() const { return m_agent; }
    const SessionOptions& GetOptions() const { return m_options; }

private:
    friend class TransferGroup;  // drives its transfers under this session's abort switch

    std::string m_agent;
    SessionOptions m_options;
    std::shared_ptr<detail::AbortSignal> m_abort;
    std::shared_ptr<detail::HandlePool> m_handles;  // shared with open files, which may outlive the session
};

}  // namespace net
