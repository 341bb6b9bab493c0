/*
 * Adds a PEM file's authorities to an OpenSSL context's existing store; false means no store or a
 * failed load.
 */
#include "platform/net/curl/TlsAuthority.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace net::detail {

bool AddAuthorityFile(void* sslContext, const std::string& pemFile) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    return store != nullptr && X509_STORE_load_file(store, pemFile.c_str()) == 1;
}

}  // namespace net::detail
