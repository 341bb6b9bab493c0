/*
 * Runs libcurl's global set-up once and keeps its result, so that after a failed set-up each later
 * call throws the same error too.
 */
#include "platform/net/curl/CurlGlobal.h"

#include "platform/net/NetworkException.h"

#include <curl/curl.h>

#include <mutex>

namespace net::detail {

void EnsureCurlGlobalInit() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK) throw NetworkException(result, curl_easy_strerror(result));
}

}  // namespace net::detail
