#include "platform/net/curl/Transfer.h"

#include "platform/net/NetworkException.h"
#include "platform/net/curl/CurlGlobal.h"
#include "platform/net/curl/TlsAuthority.h"
#include "platform/net/curl/UrlText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace net::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr long maxRedirects = 10;
// Without a receive limit and before the connection stands, polls still wake up now and then;
// libcurl's own timers (connection time-out) shorten this further.
constexpr int defaultPollMs = 1000;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

bool IsFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void Check(CURLcode code, const char* what) {
    if (code != CURLE_OK) throw NetworkException(code, std::string(curl_easy_strerror(code)) + " (" + what + ")");
}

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
    Check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer), "error buffer");
    Check(curl_easy_setopt(easy, CURLOPT_URL, EscapeUnsafeUrlBytes(url).c_str()), "address");
    // Only the web: no file://, no other scheme reachable through a redirect either.
    Check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"), "protocols");
    Check(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"), "redirect protocols");
    Check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L), "redirects");
    Check(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, maxRedirects), "redirect limit");
    Check(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L), "method");
    Check(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, receiveBlockSize), "receive block");
    // Worker threads must never see a signal from the resolver.
    Check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L), "signals");
    if (m_options.connectTimeoutMs > 0)
        Check(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_options.connectTimeoutMs)),
              "connection time-out");
    ConfigureTls();
    if (!m_options.userAgent.empty())
        Check(curl_easy_setopt(easy, CURLOPT_USERAGENT, m_options.userAgent.c_str()), "agent");
    Check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::WriteCallback), "body callback");
    Check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this), "body callback");
    Check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::HeaderCallback), "header callback");
    Check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this), "header callback");
    Check(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::PrereqCallback), "connection callback");
    Check(curl_easy_setopt(easy, CURLOPT_PREREQDATA, this), "connection callback");
    ConfigureRange();
}

void Transfer::ConfigureRange() {
    if (m_options.rangeStart == 0) return;
    CURL* easy = m_easy.get();
    const std::string range = std::to_string(m_options.rangeStart) + "-";
    Check(curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str()), "range");
    if (m_options.ifRange.empty()) return;
    // A validator is one header value: a line break in it would smuggle in more of the request.
    if (m_options.ifRange.find_first_of("\r\n") != std::string::npos)
        throw NetworkException(CURLE_BAD_FUNCTION_ARGUMENT, "The range condition is not a single header value");
    curl_slist* list = curl_slist_append(nullptr, ("If-Range: " + m_options.ifRange).c_str());
    if (list == nullptr) throw NetworkException(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    m_headers.reset(list);
    Check(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers.get()), "range condition");
}

void Transfer::ConfigureTls() {
    CURL* easy = m_easy.get();
    // Stated, not assumed: a site whose certificate or host name fails is never talked to.
    Check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L), "certificate check");
    Check(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L), "host name check");
    if (m_options.extraCaFile.empty()) return;
    Check(TrustAuthorityFile(easy, m_options.extraCaFile), "extra certificate authority");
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
    if (StartsWithNoCase(line, "http/"))
        m_locationSeen = false;  // a new response begins (after an interim one or a redirect)
    else if (StartsWithNoCase(line, "location:"))
        m_locationSeen = true;
    else if (line == "\r\n" || line == "\n")
        OnHeaderBlockEnd();
    return line.size();
}

void Transfer::OnHeaderBlockEnd() {
    long status = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return;  // interim answer (or a proxy's): the real one follows
    if (m_locationSeen && IsFollowedRedirect(status)) {
        m_connected = false;  // the next request may need a new connection first
        return;
    }
    m_headersDone = true;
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

long Transfer::Status() const {
    long status = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::optional<uint64_t> Transfer::ContentLength() const {
    curl_off_t length = -1;
    if (curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return std::nullopt;
    return static_cast<uint64_t>(length);
}

std::string Transfer::Header(const char* name) const {
    curl_header* header = nullptr;
    // -1: the last request of the transfer, the one whose body this is (after any redirect).
    if (curl_easy_header(m_easy.get(), name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr) return {};
    std::size_t amount = header->amount;
    if (amount > 1) curl_easy_header(m_easy.get(), name, amount - 1, CURLH_HEADER, -1, &header);
    return header->value;
}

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
