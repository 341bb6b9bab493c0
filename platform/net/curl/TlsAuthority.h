#pragma once
// Adds the authorities of one PEM file to a TLS context's trust store (libcurl's OpenSSL back end).
#include <string>

namespace net::detail {

// sslContext: the SSL_CTX libcurl hands its context callback. False when the file could not be
// read or holds no certificate; the transfer then fails rather than trusting less or more.
bool AddAuthorityFile(void* sslContext, const std::string& pemFile);

}  // namespace net::detail
