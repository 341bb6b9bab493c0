#pragma once
// What makes a manifest trusted when the settings name public keys: an Ed25519
// signature over its exact bytes by one of them, a serial no older than the highest
// one accepted before (a replayed old release is refused), and no expiry date passed
// (a frozen site is refused). Without keys nothing here applies.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/Ed25519.h"

class ManifestTrust {
public:
    // publicKeys: the setting's text, keys as base64 of their 32 bytes, separated by commas.
    // stateFile: where the highest accepted serial is kept.
    ManifestTrust(std::string_view publicKeys, std::string stateFile);

    // True when the settings name at least one key (a key that does not read counts too:
    // a broken setting must not turn the checks off).
    bool IsRequired() const { return m_required; }

    // nullopt when one configured key signed the body (its text, as the settings give it, goes
    // to signer when one is asked for); otherwise why not.
    std::optional<std::string> CheckSignature(std::string_view body, std::string_view signatureText,
                                              std::string* signer = nullptr) const;

    // The manifest's own claims, from the attributes of its root element. On success gives the
    // serial; otherwise why the manifest is refused.
    struct Freshness {
        std::uint64_t serial = 0;
        std::optional<std::string> refusal;
    };
    Freshness CheckFreshness(const std::optional<std::string>& serial, const std::optional<std::string>& expires,
                             std::time_t now) const;

    // The highest serial accepted so far (0 when none).
    std::uint64_t RememberedSerial() const;
    // Keeps the serial when it is higher than the remembered one; written atomically.
    bool Remember(std::uint64_t serial) const;

    // "YYYY-MM-DDThh:mm:ssZ" as seconds since 1970 (UTC); nullopt for any other form.
    static std::optional<std::int64_t> ParseUtcTime(std::string_view text);
    static std::optional<std::uint64_t> ParseSerial(std::string_view text);

private:
    bool m_required = false;
    std::vector<crypto::Ed25519PublicKey> m_keys;
    std::vector<std::string> m_keyTexts;  // beside m_keys, one for one
    std::string m_stateFile;
};
