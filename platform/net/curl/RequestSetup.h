#pragma once
// What every GET of ours sets on its easy handle, whoever drives it (one transfer pulled by its
// reader, or many pushed to their sinks): the schemes, redirects, TLS checks, agent, time-outs
// and the range it asks for. The driver adds its own callbacks.
#include "platform/net/ByteRange.h"
#include "platform/net/SessionOptions.h"
#include "platform/net/curl/CurlHandles.h"

#include <cstdint>
#include <optional>
#include <string>

namespace net::detail {

struct TransferOptions {
    std::string userAgent;         // empty: no agent header
    int connectTimeoutMs = 0;      // resolution + connection; <= 0: libcurl's default
    int sendTimeoutMs = 0;         // the request going out; <= 0: no limit
    int receiveTimeoutMs = 0;      // no byte for that long while waiting; <= 0: no limit
    std::string extraCaFile;       // one more trusted authority for https; empty: the system's store alone
    std::uint64_t rangeStart = 0;  // > 0: only the body from this byte on (Range)
    std::string ifRange;           // with rangeStart: the validator the range depends on (If-Range)
    std::optional<std::uint64_t> rangeLast;  // the range's last byte (included); nullopt: to the end
};

// The options of a session's request for (part of) a body.
TransferOptions SessionRequestOptions(const std::string& agent, const SessionOptions& session,
                                      const RangeRequest& range);

// libcurl's receive block: large blocks keep the per-block overhead low on fast links.
inline constexpr long receiveBlockSize = 128 * 1024;

// Throws NetworkException naming `what` when libcurl refused an option.
void CheckOption(CURLcode code, const char* what);

// Sets the request's options on `easy`. `options` and `errorBuffer` (CURL_ERROR_SIZE bytes) must
// outlive the transfer, and so must the returned extra headers, which libcurl reads until it ends.
// Throws NetworkException for an option libcurl refuses or a range condition that is not one
// header value.
HeaderList ConfigureRequest(CURL* easy, const std::string& url, const TransferOptions& options, char* errorBuffer);

}  // namespace net::detail
