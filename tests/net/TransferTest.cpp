#include "FaultSite.h"

#include "platform/net/curl/Transfer.h"

#include <gtest/gtest.h>

namespace {

using net::detail::Transfer;

// A reader that takes one byte at a time keeps libcurl running only when its buffer is empty;
// whatever arrives in one go, the buffer must stay bounded by pausing the transfer.
TEST(Transfer, BufferStaysBoundedWhateverTheBodySize) {
    nettest::FaultSite server;
    net::detail::TransferOptions options;
    options.connectTimeoutMs = 5000;
    options.receiveTimeoutMs = 5000;
    options.sendTimeoutMs = 5000;
    Transfer transfer(server.Url("/body/2000000"), options, nullptr);
    transfer.WaitForHeaders();

    std::string body;
    std::size_t peak = 0;
    char block[7];
    while (std::size_t n = transfer.Read(block, body.size() % 2 ? 1 : sizeof block)) {
        body.append(block, n);
        peak = std::max(peak, transfer.BufferedBytes());
    }
    EXPECT_LE(peak, Transfer::bufferCapacity + Transfer::receiveBlockSize);
    EXPECT_EQ(body, nettest::MakeBody(2000000));
}

}  // namespace
