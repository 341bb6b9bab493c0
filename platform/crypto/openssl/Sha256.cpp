/*
 * Wraps an OpenSSL digest context that is kept ready for input: construction starts a hash,
 * updates feed it, and finishing reads the digest and starts the next hash.
 */
#include "platform/crypto/Sha256.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace crypto {

struct Sha256::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(ctx); }
};

namespace {

void Start(EVP_MD_CTX* ctx) {
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

}  // namespace

// If Start throws, m_context is already built, so the OpenSSL context is still freed.
Sha256::Sha256() : m_context(std::make_unique<Context>()) { Start(m_context->ctx); }

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size) {
    if (size != 0) EVP_DigestUpdate(m_context->ctx, data, size);
}

std::string Sha256::FinishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->ctx, digest, &length);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned i = 0; i < length; ++i) {
        // The high half goes first: byte 0xA3 becomes "a3".
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    // A finalized context takes no more data until it is initialized again.
    Start(m_context->ctx);
    return text;
}

}  // namespace crypto
