#include "platform/net/curl/GroupTransfer.h"

#include "platform/net/RetryAfter.h"
#include "platform/net/curl/ResponseFields.h"

#include <string>
#include <utility>

namespace net::detail {

namespace {

bool IsHttps(const std::string& url) { return url.compare(0, 8, "https://") == 0; }

NetworkException FailureOf(CURLcode code, const char* detail) {
    std::string description = curl_easy_strerror(code);
    if (detail[0] != '\0') description += std::string(": ") + detail;
    return NetworkException(code, description);
}

}  // namespace

GroupTransfer::GroupTransfer(const TransferRequest& request, TransferOptions options, TransferSink& sink,
                             std::exception_ptr& sinkError)
    : m_options(std::move(options)), m_sink(sink), m_sinkError(sinkError), m_easy(curl_easy_init()) {
    if (!m_easy) throw NetworkException(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    Configure(request.url);
}

GroupTransfer* GroupTransfer::Of(CURL* easy) {
    char* self = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &self);
    return reinterpret_cast<GroupTransfer*>(self);
}

void GroupTransfer::Configure(const std::string& url) {
    CURL* easy = m_easy.get();
    m_headers = ConfigureRequest(easy, url, m_options, m_errorBuffer);
    CheckOption(curl_easy_setopt(easy, CURLOPT_PRIVATE, this), "owner");
    if (IsHttps(url)) {
        // HTTP/2 where the server offers it, and wait for the connection being set up to say so
        // rather than open one more: that is what lets every transfer share one connection.
        CheckOption(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS)),
                    "HTTP version");
        CheckOption(curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L), "multiplexing");
    } else {
        // Plain HTTP/1.1: no waiting for a connection that could never carry streams.
        CheckOption(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)),
                    "HTTP version");
    }
    CheckOption(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &GroupTransfer::WriteCallback), "body callback");
    CheckOption(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this), "body callback");
    CheckOption(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &GroupTransfer::HeaderCallback), "header callback");
    CheckOption(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this), "header callback");
    CheckOption(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &GroupTransfer::PrereqCallback), "connection callback");
    CheckOption(curl_easy_setopt(easy, CURLOPT_PREREQDATA, this), "connection callback");
}

size_t GroupTransfer::WriteCallback(char* data, size_t size, size_t count, void* self) {
    return static_cast<GroupTransfer*>(self)->OnBody(data, size * count);
}

size_t GroupTransfer::HeaderCallback(char* data, size_t size, size_t count, void* self) {
    return static_cast<GroupTransfer*>(self)->OnHeaderLine(std::string_view(data, size * count));
}

int GroupTransfer::PrereqCallback(void* self, char*, char*, int, int) {
    auto* transfer = static_cast<GroupTransfer*>(self);
    transfer->m_connected = true;
    transfer->m_lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

size_t GroupTransfer::OnHeaderLine(std::string_view line) {
    m_lastActivity = Clock::now();
    switch (m_headWatch.OnLine(m_easy.get(), line)) {
    case FinalHeadWatch::Line::inside:
        return line.size();
    case FinalHeadWatch::Line::redirectFollowed:
        m_connected = false;  // the next request may need a new connection first
        return line.size();
    case FinalHeadWatch::Line::finalHeadEnded:
        return DeliverHead() ? line.size() : 0;
    }
    return line.size();
}

size_t GroupTransfer::OnBody(const char* data, size_t size) {
    m_lastActivity = Clock::now();
    if (!m_headDelivered && !DeliverHead()) return 0;
    return CallSink([&] { return m_sink.OnBody(data, size); }) ? size : 0;
}

bool GroupTransfer::DeliverHead() {
    m_headDelivered = true;
    CURL* easy = m_easy.get();
    ResponseHead head;
    head.status = StatusOf(easy);
    head.contentLength = ContentLengthOf(easy);
    head.etag = HeaderOf(easy, "ETag");
    head.lastModified = HeaderOf(easy, "Last-Modified");
    const std::string range = HeaderOf(easy, "Content-Range");
    if (!range.empty()) head.contentRange = ContentRange::Parse(range);
    const std::string retryAfter = HeaderOf(easy, "Retry-After");
    if (!retryAfter.empty()) head.retryAfter = ParseRetryAfter(retryAfter, std::chrono::system_clock::now());
    m_retryAfter = head.retryAfter;
    return CallSink([&] { return m_sink.OnHead(head); });
}

template <class Call>
bool GroupTransfer::CallSink(Call call) {
    if (m_refused) return false;
    try {
        if (call()) return true;
    } catch (...) {
        if (!m_sinkError) m_sinkError = std::current_exception();
    }
    m_refused = true;
    return false;
}

std::optional<GroupTransfer::Clock::time_point> GroupTransfer::StallDeadline() const {
    if (!m_connected || m_options.receiveTimeoutMs <= 0) return std::nullopt;
    return m_lastActivity + std::chrono::milliseconds(m_options.receiveTimeoutMs);
}

TransferResult GroupTransfer::Finished(CURLcode code) const {
    if (code == CURLE_OK) return Ended(TransferResult::Outcome::complete, std::nullopt);
    if (m_refused) return Ended(TransferResult::Outcome::refused, std::nullopt);
    return Ended(TransferResult::Outcome::failed, FailureOf(code, m_errorBuffer));
}

TransferResult GroupTransfer::Ended(TransferResult::Outcome outcome, std::optional<NetworkException> error) const {
    TransferResult result;
    result.outcome = outcome;
    result.status = m_headDelivered ? StatusOf(m_easy.get()) : 0;
    result.retryAfter = m_retryAfter;
    result.error = std::move(error);
    return result;
}

}  // namespace net::detail
