#include "platform/net/curl/TlsAuthority.h"

namespace net::detail {

// Schannel has no context callback to add authorities to the system's store: the file given as
// CURLOPT_CAINFO becomes the only root store the server's chain is checked against.
CURLcode TrustAuthorityFile(CURL* easy, const std::string& pemFile) {
    return curl_easy_setopt(easy, CURLOPT_CAINFO, pemFile.c_str());
}

}  // namespace net::detail
