/*
 * Fetches a whole body into memory with one blocking call, using a transfer that has no abort
 * switch and no handle pool. A failure at any point throws, so a partial body is never returned.
 */
#include "platform/net/HttpGet.h"

#include "platform/net/curl/Transfer.h"

#include <algorithm>
#include <climits>

namespace net {

namespace {

int SumOfLimits(int a, int b) {
    // Negative limits count as 0, and the wider sum avoids overflow: two limits of 2000000000 give
    // INT_MAX.
    long long sum = static_cast<long long>(std::max(a, 0)) + std::max(b, 0);
    return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

}  // namespace

HttpResponse HttpGet(const std::string& url, const Timeouts& timeouts, const std::string& agent,
                     const std::string& extraCaFile) {
    detail::TransferOptions options;
    options.userAgent = agent;
    options.extraCaFile = extraCaFile;
    options.connectTimeoutMs = SumOfLimits(timeouts.resolveMs, timeouts.connectMs);
    options.sendTimeoutMs = timeouts.sendMs;
    options.receiveTimeoutMs = timeouts.receiveMs;
    detail::Transfer transfer(url, options, nullptr);

    HttpResponse response{0, {}};
    char block[16384];
    while (std::size_t n = transfer.Read(block, sizeof block)) response.body.append(block, n);
    // Read only after the loop, because it is the reads that drive the request.
    response.status = transfer.Status();
    return response;
}

}  // namespace net
