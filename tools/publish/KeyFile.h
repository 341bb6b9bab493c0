#pragma once
// The release signing key as a file: an Ed25519 private key in PKCS#8 PEM form (what
// `openssl genpkey -algorithm ED25519` writes), private to its owner.
#include <filesystem>
#include <string>

#include "platform/crypto/Ed25519.h"

namespace publish {

class KeyFile {
public:
    // Writes a new key to file with mode 0600 and returns its public key text (base64 of the 32
    // raw key bytes). An existing file is never overwritten: Refusal. Throws WriteFailure when
    // the file cannot be written.
    static std::string Create(const std::filesystem::path& file);

    // Reads a key. Refusal when the file is missing, is not an Ed25519 private key, or group or
    // others may read or write it (a key others can read signs for them too).
    static crypto::Ed25519PrivateKey Load(const std::filesystem::path& file);

    static std::string PublicKeyText(const crypto::Ed25519PrivateKey& key);
};

}  // namespace publish
