#pragma once
// One transfer of a TransferGroup: its easy handle, configured like every request of ours, and
// the callbacks that push what arrives to the caller's sink.
#include "platform/net/TransferGroup.h"
#include "platform/net/curl/CurlHandles.h"
#include "platform/net/curl/FinalHeadWatch.h"
#include "platform/net/curl/RequestSetup.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string_view>

namespace net::detail {

class GroupTransfer {
public:
    using Clock = std::chrono::steady_clock;

    // A sink's exception is kept in sinkError (the first one only) and refuses the transfer,
    // since it cannot travel through libcurl. Not movable: libcurl's callbacks hold its address.
    GroupTransfer(const TransferRequest& request, TransferOptions options, TransferSink& sink,
                  std::exception_ptr& sinkError);
    GroupTransfer(const GroupTransfer&) = delete;
    GroupTransfer& operator=(const GroupTransfer&) = delete;

    CURL* Easy() const { return m_easy.get(); }
    TransferSink& Sink() const { return m_sink; }
    static GroupTransfer* Of(CURL* easy);

    // The moment it counts as stalled, having received nothing since the connection stood;
    // nullopt while it waits for a connection (libcurl's connection time-out bounds that) or
    // without a receive limit.
    std::optional<Clock::time_point> StallDeadline() const;

    // The result of libcurl's end of it.
    TransferResult Finished(CURLcode code) const;
    // The result of an end decided outside libcurl.
    TransferResult Ended(TransferResult::Outcome outcome, std::optional<NetworkException> error) const;

private:
    static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
    static int PrereqCallback(void* self, char* connPrimaryIp, char* connLocalIp, int connPrimaryPort,
                              int connLocalPort);

    void Configure(const std::string& url);
    size_t OnBody(const char* data, size_t size);
    size_t OnHeaderLine(std::string_view line);
    bool DeliverHead();
    template <class Call>
    bool CallSink(Call call);

    TransferOptions m_options;  // libcurl reads parts of it until the transfer ends
    TransferSink& m_sink;
    std::exception_ptr& m_sinkError;
    EasyHandle m_easy;
    HeaderList m_headers;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};

    FinalHeadWatch m_headWatch;
    bool m_headDelivered = false;
    bool m_refused = false;
    std::optional<std::chrono::seconds> m_retryAfter;
    bool m_connected = false;
    Clock::time_point m_lastActivity = Clock::now();
};

}  // namespace net::detail
