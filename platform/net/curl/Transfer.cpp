#include "platform/net/curl/Transfer.h"

#include "platform/net/NetworkException.h"
#include "platform/net/curl/CurlGlobal.h"
#include "platform/net/curl/ResponseFields.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace net::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Without a receive limit and before the connection stands, polls still wake up now and then;
// libcurl's own timers (connection time-out) shorten this further.
constexpr int defaultPollMs = 1000;

}  // namespace

Transfer::Transfer(const std::string& url, const TransferOptions& options, std::shared_ptr<AbortSignal> abort,
                   std::shared_ptr<HandlePool> pool)
    : m_options(options),
      m_abort(std::move(abort)),
      m_pool(std::move(pool)),
      m_buffer(bufferCapacity + receiveBlockSize) {
    EnsureCurlGlobalInit();
    TransferHandles handles = m_pool ? m_pool->Borrow() : HandlePool::Fresh();
    m_multi = std::move(handles.multi);
    m_easy = std::move(handles.easy);
    Configure(url);
    if (curl_multi_add_handle(m_multi.get(), m_easy.get()) != CURLM_OK)
        throw NetworkException(CURLE_FAILED_INIT, curl_easy_strerror(CURLE_FAILED_INIT));
    m_added = true;
    if (m_abort) m_abort->Attach(m_multi.get());  // before the first poll, so no abort can slip past it
}

Transfer::~Transfer() {
    if (m_abort) m_abort->Detach(m_multi.get());
    if (m_added) curl_multi_remove_handle(m_multi.get(), m_easy.get());
    if (!m_pool) return;
    // The multi handle goes back with the site's open connection; libcurl closes it itself
    // when the body was left unread. An easy handle left mid-transfer (paused, perhaps) is not kept,
    // nor one whose transfer failed: libcurl may still hold that transfer's receive buffer, and then
    // refuses the next transfer's options.
    if (!m_done || m_result != CURLE_OK) m_easy.reset();
    m_pool->GiveBack(TransferHandles{std::move(m_multi), std::move(m_easy)});
}

void Transfer::Configure(const std::string& url) {
    CURL* easy = m_easy.get();
    m_headers = ConfigureRequest(easy, url, m_options, m_errorBuffer);
    CheckOption(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::WriteCallback), "body callback");
    CheckOption(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this), "body callback");
    CheckOption(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::HeaderCallback), "header callback");
    CheckOption(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this), "header callback");
    CheckOption(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::PrereqCallback), "connection callback");
    CheckOption(curl_easy_setopt(easy, CURLOPT_PREREQDATA, this), "connection callback");
}

size_t Transfer::WriteCallback(char* data, size_t size, size_t count, void* self) {
    return static_cast<Transfer*>(self)->OnBody(data, size * count);
}

size_t Transfer::HeaderCallback(char* data, size_t size, size_t count, void* self) {
    return static_cast<Transfer*>(self)->OnHeaderLine(std::string_view(data, size * count));
}

int Transfer::PrereqCallback(void* self, char*, char*, int, int) {
    static_cast<Transfer*>(self)->OnConnected();
    return CURL_PREREQFUNC_OK;
}

size_t Transfer::OnBody(const char* data, size_t size) {
    NoteActivity();
    m_headersDone = true;
    if (BufferedBytes() > 0 && BufferedBytes() + size > bufferCapacity) {
        m_paused = true;  // libcurl keeps this block and hands it over again after the resume
        return CURL_WRITEFUNC_PAUSE;
    }
    m_buffer.Push(data, size);
    return size;
}

size_t Transfer::OnHeaderLine(std::string_view line) {
    NoteActivity();
    switch (m_headWatch.OnLine(m_easy.get(), line)) {
    case FinalHeadWatch::Line::inside:
        break;
    case FinalHeadWatch::Line::redirectFollowed:
        m_connected = false;  // the next request may need a new connection first
        break;
    case FinalHeadWatch::Line::finalHeadEnded:
        m_headersDone = true;
        break;
    }
    return line.size();
}

void Transfer::OnConnected() {
    m_connected = true;
    m_requestBytesAtConnect = RequestBytesSent();
    NoteActivity();
}

void Transfer::NoteActivity() { m_lastActivity = Clock::now(); }

long Transfer::RequestBytesSent() const {
    long bytes = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_REQUEST_SIZE, &bytes);
    return bytes;
}

void Transfer::WaitForHeaders() {
    WaitUntil([this] { return m_headersDone || m_done; });
    if (!m_headersDone && m_result != CURLE_OK) ThrowFailure();
}

long Transfer::Status() const { return StatusOf(m_easy.get()); }

std::optional<uint64_t> Transfer::ContentLength() const { return ContentLengthOf(m_easy.get()); }

std::string Transfer::Header(const char* name) const { return HeaderOf(m_easy.get(), name); }

std::size_t Transfer::Read(void* buf, std::size_t count) {
    ThrowIfAborted();
    if (count == 0) return 0;
    WaitUntil([this] { return BufferedBytes() > 0 || m_done; });
    if (BufferedBytes() > 0) {
        std::size_t taken = TakeBuffered(buf, count);
        ResumeIfRoomAgain();
        return taken;
    }
    if (m_result != CURLE_OK) ThrowFailure();
    return 0;
}

template <class Ready>
void Transfer::WaitUntil(Ready ready) {
    if (ready()) return;
    // Only time spent waiting here counts: a caller that is slow between reads is not the server's fault.
    NoteActivity();
    for (;;) {
        Perform();
        if (ready()) return;
        ThrowIfAborted();
        ThrowIfIdleTooLong();
        PollOnce();
        ThrowIfAborted();
    }
}

void Transfer::Perform() {
    int running = 0;
    CURLMcode code = curl_multi_perform(m_multi.get(), &running);
    if (code != CURLM_OK) throw NetworkException(CURLE_FAILED_INIT, curl_multi_strerror(code));
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE) {
            m_done = true;
            m_result = message->data.result;
        }
    }
}

void Transfer::PollOnce() {
    int waitMs = defaultPollMs;
    int limitMs = IdleLimitMs();
    if (limitMs > 0) {
        auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastActivity).count();
        waitMs = static_cast<int>(std::clamp<long long>(limitMs - idle, 1, limitMs));
    }
    CURLMcode code = curl_multi_poll(m_multi.get(), nullptr, 0, waitMs, nullptr);
    if (code != CURLM_OK) throw NetworkException(CURLE_FAILED_INIT, curl_multi_strerror(code));
}

int Transfer::IdleLimitMs() const {
    if (!m_connected) return 0;  // resolution and connection are bounded by libcurl's connection time-out
    bool requestOut = RequestBytesSent() > m_requestBytesAtConnect;
    int limit = requestOut ? m_options.receiveTimeoutMs : m_options.sendTimeoutMs;
    return limit > 0 ? limit : 0;
}

std::size_t Transfer::TakeBuffered(void* buf, std::size_t count) {
    return m_buffer.Pop(static_cast<char*>(buf), count);
}

void Transfer::ResumeIfRoomAgain() {
    if (!m_paused || BufferedBytes() > bufferCapacity / 2) return;
    m_paused = false;  // the resume may deliver at once and pause again
    CURLcode code = curl_easy_pause(m_easy.get(), CURLPAUSE_CONT);
    if (code != CURLE_OK && !m_done) {
        m_done = true;
        m_result = code;
    }
}

void Transfer::ThrowIfAborted() const {
    if (m_abort && m_abort->IsAborted())
        throw NetworkException(CURLE_ABORTED_BY_CALLBACK, "The transfer was aborted: the session is closing");
}

void Transfer::ThrowIfIdleTooLong() const {
    int limitMs = IdleLimitMs();
    if (limitMs <= 0 || Clock::now() - m_lastActivity < std::chrono::milliseconds(limitMs)) return;
    throw NetworkException(CURLE_OPERATION_TIMEDOUT, std::string(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)) +
                                                         ": no data for " + std::to_string(limitMs) + " ms");
}

void Transfer::ThrowFailure() const {
    std::string description = curl_easy_strerror(m_result);
    if (m_errorBuffer[0] != '\0') description += std::string(": ") + m_errorBuffer;
    throw NetworkException(m_result, description);
}

}  // namespace net::detail
