#pragma once
// Where a transfer of a TransferGroup delivers what it receives, on the thread that runs the group.
#include "platform/net/ByteRange.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace net {

struct TransferResult;

// The head of the response whose body follows (after any redirect and interim answer).
struct ResponseHead {
    long status = 0;
    std::optional<std::uint64_t> contentLength;      // nullopt: none announced
    std::string etag;                                // as sent (quotes and a weak "W/" included); empty: none
    std::string lastModified;                        // empty: none
    std::optional<ContentRange> contentRange;        // nullopt: none, or one that cannot be read
    std::optional<std::chrono::seconds> retryAfter;  // the wait the server asks for; nullopt: none
};

class TransferSink {
public:
    virtual ~TransferSink() = default;

    // The response's head, before any byte of its body (whatever the status). False refuses
    // the response: its transfer stops and ends as refused; the other transfers go on.
    virtual bool OnHead(const ResponseHead& head) = 0;
    // The next block of the body, at most one receive block. False refuses, as above.
    virtual bool OnBody(const char* data, std::size_t size) = 0;
    // The end of the transfer, however it ended; the last call this sink gets for it. The
    // group may be given more transfers from here.
    virtual void OnDone(const TransferResult& result) = 0;
};

}  // namespace net
