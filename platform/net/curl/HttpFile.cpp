/*
 * Presents a running transfer as a file to read: each call is passed on to the owned Transfer, and
 * received headers are turned into typed values. Closing drops the transfer; after that the
 * queries answer with empty values or 0, while Read throws.
 */
#include "platform/net/HttpFile.h"

#include "platform/net/NetworkException.h"
#include "platform/net/curl/Transfer.h"

#include <limits>
#include <utility>

namespace net {

HttpFile::HttpFile(std::unique_ptr<detail::Transfer> transfer) : m_transfer(std::move(transfer)) {}

HttpFile::~HttpFile() = default;

std::optional<uint32_t> HttpFile::ContentLength() const {
    if (!m_transfer) return std::nullopt;
    std::optional<uint64_t> length = m_transfer->ContentLength();
    // A length of 4 GiB or more does not fit the result and is reported as unknown, not cut short.
    if (!length || *length > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*length);
}

long HttpFile::StatusCode() const { return m_transfer ? m_transfer->Status() : 0; }

unsigned HttpFile::Read(void* buf, unsigned count) {
    if (!m_transfer) throw NetworkException(CURLE_BAD_FUNCTION_ARGUMENT, "The file was closed before this read");
    return static_cast<unsigned>(m_transfer->Read(buf, count));
}

std::string HttpFile::ETag() const { return m_transfer ? m_transfer->Header("ETag") : std::string(); }

std::string HttpFile::LastModified() const { return m_transfer ? m_transfer->Header("Last-Modified") : std::string(); }

std::optional<ContentRange> HttpFile::GetContentRange() const {
    if (!m_transfer) return std::nullopt;
    const std::string value = m_transfer->Header("Content-Range");
    return value.empty() ? std::nullopt : ContentRange::Parse(value);
}

// Destroying the transfer also returns its handles to the session's pool, if it has one; a second
// Close does nothing.
void HttpFile::Close() { m_transfer.reset(); }

}  // namespace net
