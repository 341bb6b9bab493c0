#pragma once
// Makes libcurl trust the authorities of one PEM file for a transfer, the one TLS setting that
// depends on the library's TLS back end (OpenSSL on Linux, Schannel on Windows).
#include <curl/curl.h>

#include <string>

namespace net::detail {

// pemFile must outlive the transfer. A file that cannot be read, or holds no certificate, makes
// the transfer fail (CURLE_SSL_CACERT_BADFILE) rather than trust less or more.
CURLcode TrustAuthorityFile(CURL* easy, const std::string& pemFile);

}  // namespace net::detail
