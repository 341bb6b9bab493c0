#include "platform/net/curl/TlsAuthority.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace net::detail {
namespace {

CURLcode AddAuthorities(CURL*, void* sslContext, void* pemFile) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    const std::string& file = *static_cast<const std::string*>(pemFile);
    return store != nullptr && X509_STORE_load_file(store, file.c_str()) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

}  // namespace

// The file's authorities join the store the library loaded (the system's); CURLOPT_CAINFO would
// replace it.
CURLcode TrustAuthorityFile(CURL* easy, const std::string& pemFile) {
    CURLcode code = curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &AddAuthorities);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &pemFile);
    return code;
}

}  // namespace net::detail
