/*
 * Decides whether a manifest is acceptable: signed by a configured Ed25519 key, not older than the
 * last remembered serial, and not expired. The constructor reads the keys, and both checks answer
 * with a reason for refusal, or none when the manifest passes. The checks never write the state
 * file; only Remember raises the stored serial, so a caller has to call it after accepting a
 * manifest for older ones to be refused later.
 */
#include "updater/trust/ManifestTrust.h"

#include "platform/crypto/Base64.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Profile.h"
#include "updater/rules/ManifestClaims.h"

namespace {

constexpr const char* kStateSection = "Manifest";
constexpr const char* kSerialKey = "Serial";

// The result points into the caller's characters and must not outlive them.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The state file is replaced whole: a crash leaves the old serial or the new one, never half.
bool WriteAtomically(const std::string& path, const std::string& content) {
    const std::string temporary = path + ".new";
    try {
        fs::File file(temporary, fs::File::modeCreate | fs::File::modeWrite | fs::File::shareExclusive);
        file.Write(content.data(), unsigned(content.size()));
        file.Flush();
        // Closed before the move, since a file held open with exclusive sharing can block its own
        // renaming.
        file.Close();
    } catch (const fs::FileException&) {
        fs::RemoveFile(temporary);
        return false;
    }
    return fs::MovePath(temporary, path, fs::moveReplaceExisting);
}

}  // namespace

ManifestTrust::ManifestTrust(std::string_view publicKeys, std::string stateFile) : m_stateFile(std::move(stateFile)) {
    while (!publicKeys.empty()) {
        const std::size_t comma = publicKeys.find(',');
        const std::string_view text = Trim(publicKeys.substr(0, comma));
        // For "A,B" the first pass drops two characters and leaves "B"; the last entry has no
        // comma, so everything goes and the loop ends.
        publicKeys.remove_prefix(comma == std::string_view::npos ? publicKeys.size() : comma + 1);
        if (text.empty()) continue;
        // Set before decoding, so an unreadable key still counts as configured. If no entry can be
        // read, CheckSignature refuses every manifest.
        m_required = true;
        const auto bytes = crypto::Base64Decode(text);
        if (bytes && bytes->size() == 32) {
            crypto::Ed25519PublicKey key{};
            std::copy(bytes->begin(), bytes->end(), key.begin());
            m_keys.push_back(key);
            // Grows in step with m_keys: CheckSignature uses one index for both.
            m_keyTexts.emplace_back(text);
        }
    }
}

std::optional<std::string> ManifestTrust::CheckSignature(std::string_view body, std::string_view signatureText,
                                                         std::string* signer) const {
    if (m_keys.empty()) return "no configured public key could be read";
    const auto bytes = crypto::Base64Decode(signatureText);
    if (!bytes || bytes->size() != 64) return "the signature is not 64 bytes of base64";
    crypto::Ed25519Signature signature{};
    std::copy(bytes->begin(), bytes->end(), signature.begin());
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        // One matching key is enough, so an old and a new key can be listed side by side. The
        // signer is written only on a match.
        if (!crypto::Ed25519Verify(m_keys[i], body, signature)) continue;
        if (signer) *signer = m_keyTexts[i];
        return std::nullopt;
    }
    return "the signature does not match the manifest with any configured key";
}

ManifestTrust::Freshness ManifestTrust::CheckFreshness(const std::optional<std::string>& serial,
                                                       const std::optional<std::string>& expires,
                                                       std::time_t now) const {
    Freshness result;
    const auto parsed = serial ? ParseSerial(*serial) : std::nullopt;
    if (!parsed) {
        result.refusal = serial ? "the manifest's serial is not a decimal number" : "the manifest carries no serial";
        return result;
    }
    result.serial = *parsed;
    const std::uint64_t remembered = RememberedSerial();
    // An equal serial passes, so the current manifest can be checked again: with 12 remembered, 11
    // is refused while 12 and 13 go on.
    if (result.serial < remembered) {
        result.refusal = "serial " + std::to_string(result.serial) + " is older than serial " +
                         std::to_string(remembered) + " accepted before";
        return result;
    }
    // A manifest without an expiry date has no time limit. With one, it is refused from that very
    // second on.
    if (expires) {
        const auto until = ParseUtcTime(*expires);
        if (!until)
            result.refusal = "the manifest's expiry date is not of the form YYYY-MM-DDThh:mm:ssZ";
        else if (std::int64_t(now) >= *until)
            result.refusal = "the manifest expired at " + *expires;
    }
    return result;
}

std::uint64_t ManifestTrust::RememberedSerial() const {
    const std::string text = fs::ReadIniString(kStateSection, kSerialKey, "", m_stateFile);
    // Text that does not parse counts as 0, and no serial is below that.
    return ParseSerial(text).value_or(0);
}

bool ManifestTrust::Remember(std::uint64_t serial) const {
    // The stored serial never goes down; an equal or lower one is a success without a write.
    if (serial <= RememberedSerial()) return true;
    // The new content is this one entry, so anything else kept in the file would be lost.
    return WriteAtomically(m_stateFile,
                           std::string("[") + kStateSection + "]\n" + kSerialKey + "=" + std::to_string(serial) + "\n");
}

// Blanks around an attribute's or a setting's value are not part of it.
std::optional<std::uint64_t> ManifestTrust::ParseSerial(std::string_view text) {
    return rules::ParseSerial(Trim(text));
}

// CheckFreshness compares the result directly with a time_t, so both must count in the same unit.
std::optional<std::int64_t> ManifestTrust::ParseUtcTime(std::string_view text) {
    return rules::ParseUtcTime(Trim(text));
}
