#include "platform/net/curl/RequestSetup.h"

#include "platform/net/NetworkException.h"
#include "platform/net/curl/TlsAuthority.h"
#include "platform/net/curl/UrlText.h"

namespace net::detail {

namespace {

constexpr long maxRedirects = 10;

void ConfigureTls(CURL* easy, const TransferOptions& options) {
    // Stated, not assumed: a site whose certificate or host name fails is never talked to.
    CheckOption(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L), "certificate check");
    CheckOption(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L), "host name check");
    if (options.extraCaFile.empty()) return;
    CheckOption(TrustAuthorityFile(easy, options.extraCaFile), "extra certificate authority");
}

HeaderList ConfigureRange(CURL* easy, const TransferOptions& options) {
    if (options.rangeStart == 0 && !options.rangeLast) return {};
    const std::string range = std::to_string(options.rangeStart) + "-" +
                              (options.rangeLast ? std::to_string(*options.rangeLast) : std::string());
    CheckOption(curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str()), "range");
    if (options.ifRange.empty()) return {};
    // A validator is one header value: a line break in it would smuggle in more of the request.
    if (options.ifRange.find_first_of("\r\n") != std::string::npos)
        throw NetworkException(CURLE_BAD_FUNCTION_ARGUMENT, "The range condition is not a single header value");
    HeaderList headers(curl_slist_append(nullptr, ("If-Range: " + options.ifRange).c_str()));
    if (!headers) throw NetworkException(CURLE_OUT_OF_MEMORY, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    CheckOption(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get()), "range condition");
    return headers;
}

}  // namespace

void CheckOption(CURLcode code, const char* what) {
    if (code != CURLE_OK) throw NetworkException(code, std::string(curl_easy_strerror(code)) + " (" + what + ")");
}

TransferOptions SessionRequestOptions(const std::string& agent, const SessionOptions& session,
                                      const RangeRequest& range) {
    TransferOptions options;
    options.userAgent = agent;
    options.connectTimeoutMs = session.connectTimeoutMs;
    options.sendTimeoutMs = session.receiveTimeoutMs;
    options.receiveTimeoutMs = session.receiveTimeoutMs;
    options.extraCaFile = session.extraCaFile;
    options.rangeStart = range.start;
    options.ifRange = range.ifRange;
    options.rangeLast = range.last;
    return options;
}

HeaderList ConfigureRequest(CURL* easy, const std::string& url, const TransferOptions& options, char* errorBuffer) {
    CheckOption(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer), "error buffer");
    CheckOption(curl_easy_setopt(easy, CURLOPT_URL, EscapeUnsafeUrlBytes(url).c_str()), "address");
    // Only the web: no file://, no other scheme reachable through a redirect either.
    CheckOption(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"), "protocols");
    CheckOption(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"), "redirect protocols");
    CheckOption(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L), "redirects");
    CheckOption(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, maxRedirects), "redirect limit");
    CheckOption(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L), "method");
    CheckOption(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, receiveBlockSize), "receive block");
    // Worker threads must never see a signal from the resolver.
    CheckOption(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L), "signals");
    if (options.connectTimeoutMs > 0)
        CheckOption(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs)),
                    "connection time-out");
    ConfigureTls(easy, options);
    if (!options.userAgent.empty())
        CheckOption(curl_easy_setopt(easy, CURLOPT_USERAGENT, options.userAgent.c_str()), "agent");
    return ConfigureRange(easy, options);
}

}  // namespace net::detail
