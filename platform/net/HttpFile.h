#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/ByteRange.h"

namespace net {

namespace detail {
class Transfer;
}

// The body of one response, read in blocks as it arrives. Made by Session::OpenUrl.
// One thread uses a file; Session::Abort may be called from any other.
class HttpFile {
public:
    explicit HttpFile(std::unique_ptr<detail::Transfer> transfer);
    ~HttpFile();
    HttpFile(const HttpFile&) = delete;
    HttpFile& operator=(const HttpFile&) = delete;

    // The length the server announced; nullopt when it announced none (or one beyond 32 bits).
    std::optional<uint32_t> ContentLength() const;
    long StatusCode() const;
    // Validators of the final reply: its entity tag as sent (quotes and a weak "W/" included)
    // and its Last-Modified date; empty when the reply carries none.
    std::string ETag() const;
    std::string LastModified() const;
    // The reply's Content-Range; nullopt when it has none or one that cannot be read.
    std::optional<ContentRange> GetContentRange() const;

    // Blocks until at least one byte is there; returns 0 at the end of the body.
    // Throws NetworkException on a network failure, an abort of the session, or when no byte
    // arrived for the session's receive time-out.
    unsigned Read(void* buf, unsigned count);

    // Ends the transfer; later reads throw. Safe to call twice.
    void Close();

private:
    std::unique_ptr<detail::Transfer> m_transfer;
};

}  // namespace net
