/*
 * Signs and verifies with Ed25519 through OpenSSL, and moves private keys to and from PEM text. A
 * private key object keeps just its 32-byte seed; writing, signing and reading the public key each
 * rebuild an OpenSSL key from it for the length of the call. Generating and parsing go the other
 * way and draw the seed out of an OpenSSL key. The library objects sit in unique pointers, so
 * early returns and exceptions free them too. OpenSSL failures throw, except that parsing returns
 * nullopt and verifying returns false.
 */
#include "platform/crypto/Ed25519.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace crypto {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

Pkey PrivateFromSeed(const std::array<unsigned char, 32>& seed) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
    if (!key) throw std::runtime_error("Ed25519 private key could not be made");
    return key;
}

}  // namespace

bool Ed25519Verify(const Ed25519PublicKey& key, std::string_view message, const Ed25519Signature& signature) {
    Pkey pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    MdCtx ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; OpenSSL requires a null digest here
    // and takes the message in a single call.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // A wrong signature gives 0 and other errors may give a negative value, so the result must be
    // compared with 1, not used as a truth value.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

Ed25519PrivateKey Ed25519PrivateKey::Generate() {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (raw == nullptr) throw std::runtime_error("Ed25519 key generation failed");
    Pkey key(raw);
    std::array<unsigned char, 32> seed{};
    // Goes in as the size of the buffer and comes back as the number of bytes written, which is
    // why it is compared again after the call.
    std::size_t length = seed.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), seed.data(), &length) != 1 || length != seed.size())
        throw std::runtime_error("Ed25519 key generation failed");
    Ed25519PrivateKey result(seed);
    // The result has its own copy by now. OPENSSL_cleanse is used because a plain memset of a
    // dying local may be optimized away.
    OPENSSL_cleanse(seed.data(), seed.size());
    return result;
}

std::optional<Ed25519PrivateKey> Ed25519PrivateKey::FromPem(std::string_view pem) {
    // The BIO reads straight from the caller's text without copying it, so pem must stay valid
    // until parsing is done.
    Bio bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio) return std::nullopt;
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // The PEM reader accepts private keys of other kinds, such as RSA, so the type has to be
    // checked before the raw bytes are taken as a seed.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return std::nullopt;
    std::array<unsigned char, 32> seed{};
    std::size_t length = seed.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), seed.data(), &length) != 1 || length != seed.size())
        return std::nullopt;
    Ed25519PrivateKey result(seed);
    OPENSSL_cleanse(seed.data(), seed.size());
    return result;
}

std::string Ed25519PrivateKey::ToPem() const {
    const Pkey key = PrivateFromSeed(m_seed);
    Bio bio(BIO_new(BIO_s_mem()));
    // With a null cipher the PKCS#8 text is written unencrypted, so the returned string is as
    // secret as the key itself.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("Ed25519 private key could not be written");
    char* data = nullptr;
    // The data still belongs to the BIO and has no terminating NUL, so it is copied by length
    // before the BIO is freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, std::size_t(size));
}

Ed25519PublicKey Ed25519PrivateKey::PublicKey() const {
    const Pkey key = PrivateFromSeed(m_seed);
    Ed25519PublicKey publicKey{};
    std::size_t length = publicKey.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &length) != 1 || length != publicKey.size())
        throw std::runtime_error("Ed25519 public key could not be read");
    return publicKey;
}

Ed25519Signature Ed25519PrivateKey::Sign(std::string_view message) const {
    const Pkey key = PrivateFromSeed(m_seed);
    MdCtx ctx(EVP_MD_CTX_new());
    Ed25519Signature signature{};
    std::size_t length = signature.size();
    // As in verifying, the digest stays null and the whole message is signed in one call.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        length != signature.size())
        throw std::runtime_error("Ed25519 signing failed");
    return signature;
}

}  // namespace crypto
