#pragma once
// Ed25519 signatures (RFC 8032) over whole messages.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace crypto {

using Ed25519PublicKey = std::array<unsigned char, 32>;
using Ed25519Signature = std::array<unsigned char, 64>;

bool Ed25519Verify(const Ed25519PublicKey& key, std::string_view message, const Ed25519Signature& signature);

// A private key as the standard tools keep it: PKCS#8 in PEM form.
class Ed25519PrivateKey {
public:
    static Ed25519PrivateKey Generate();
    // nullopt when the text is not an Ed25519 private key.
    static std::optional<Ed25519PrivateKey> FromPem(std::string_view pem);

    std::string ToPem() const;
    Ed25519PublicKey PublicKey() const;
    Ed25519Signature Sign(std::string_view message) const;

private:
    explicit Ed25519PrivateKey(const std::array<unsigned char, 32>& seed) : m_seed(seed) {}
    std::array<unsigned char, 32> m_seed;
};

}  // namespace crypto
