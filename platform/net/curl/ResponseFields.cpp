#include "platform/net/curl/ResponseFields.h"

namespace net::detail {

long StatusOf(CURL* easy) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::optional<std::uint64_t> ContentLengthOf(CURL* easy) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

std::string HeaderOf(CURL* easy, const char* name) {
    curl_header* header = nullptr;
    // -1: the last request of the transfer, the one whose body this is (after any redirect).
    if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr) return {};
    std::size_t amount = header->amount;
    if (amount > 1) curl_easy_header(easy, name, amount - 1, CURLH_HEADER, -1, &header);
    return header->value;
}

}  // namespace net::detail
