#pragma once

#include "platform/net/curl/AbortSignal.h"
#include "platform/net/curl/ByteRing.h"
#include "platform/net/curl/CurlHandles.h"
#include "platform/net/curl/FinalHeadWatch.h"
#include "platform/net/curl/HandlePool.h"
#include "platform/net/curl/RequestSetup.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace net::detail {

// One GET driven through its own multi handle so that the caller pulls the body: libcurl runs
// only inside a blocking call of this object, its data lands in a bounded buffer, and the
// transfer is paused while that buffer is full so memory stays flat whatever the body's size.
// Not movable: libcurl's callbacks hold its address.
class Transfer {
public:
    static constexpr long receiveBlockSize = detail::receiveBlockSize;
    // Bytes kept before libcurl is paused; one delivery of libcurl may add up to one receive block.
    static constexpr std::size_t bufferCapacity = 256 * 1024;

    // abort may be null (no abort switch). pool may be null: the transfer then has handles of
    // its own and its connection ends with it.
    Transfer(const std::string& url, const TransferOptions& options, std::shared_ptr<AbortSignal> abort,
             std::shared_ptr<HandlePool> pool = nullptr);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Blocks until the final response's headers are in; throws NetworkException otherwise.
    void WaitForHeaders();
    long Status() const;
    std::optional<uint64_t> ContentLength() const;
    // The value of a header of the final response (the last one of that name); empty when absent.
    std::string Header(const char* name) const;

    // Blocks until at least one byte is there; 0 at the end of the body; throws on failure.
    std::size_t Read(void* buf, std::size_t count);

    std::size_t BufferedBytes() const { return m_buffer.Size(); }

private:
    static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
    static int PrereqCallback(void* self, char* connPrimaryIp, char* connLocalIp, int connPrimaryPort,
                              int connLocalPort);

    void Configure(const std::string& url);
    size_t OnBody(const char* data, size_t size);
    size_t OnHeaderLine(std::string_view line);
    void OnConnected();
    void NoteActivity();

    template <class Ready>
    void WaitUntil(Ready ready);
    void Perform();
    void PollOnce();
    int IdleLimitMs() const;
    long RequestBytesSent() const;

    std::size_t TakeBuffered(void* buf, std::size_t count);
    void ResumeIfRoomAgain();

    void ThrowIfAborted() const;
    void ThrowIfIdleTooLong() const;
    [[noreturn]] void ThrowFailure() const;

    TransferOptions m_options;
    HeaderList m_headers;  // outlives the handles' use
    std::shared_ptr<AbortSignal> m_abort;
    std::shared_ptr<HandlePool> m_pool;
    MultiHandle m_multi;
    EasyHandle m_easy;
    bool m_added = false;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};

    ByteRing m_buffer;
    bool m_paused = false;

    bool m_connected = false;
    long m_requestBytesAtConnect = 0;
    FinalHeadWatch m_headWatch;
    bool m_headersDone = false;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    std::chrono::steady_clock::time_point m_lastActivity;
};

}  // namespace net::detail
