#pragma once
// The MD5 of a byte stream, and on request its SHA-256, worked out while the stream is
// still arriving: a download no longer pays for the digests after its last block, and
// each digest runs on a lane (thread) of its own, so the receiving and the digests run
// side by side and neither digest waits for the other.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/crypto/Sha256.h"
#include "updater/digest/DigestLane.h"
#include "updater/digest/Md5.h"

class StreamDigest {
public:
    explicit StreamDigest(bool withSha256 = false);
    ~StreamDigest();  // an unfinished digest is dropped
    StreamDigest(const StreamDigest&) = delete;
    StreamDigest& operator=(const StreamDigest&) = delete;

    void Append(const void* data, std::size_t size);
    // Waits for the rest and gives the MD5 as 32 lower-case hexadecimal digits. Once only.
    std::string FinishHex();
    // After FinishHex: the SHA-256 as 64 lower-case hexadecimal digits; empty when none
    // was asked for.
    std::string Sha256Hex() const { return m_sha256Hex; }

private:
    Md5 m_md5;                                 // its lane's thread only, until finished
    std::unique_ptr<crypto::Sha256> m_sha256;  // likewise; null when not asked for
    std::string m_sha256Hex;
    // Declared last: the lanes' threads end before the digests they feed are destroyed.
    DigestLane m_md5Lane;
    std::unique_ptr<DigestLane> m_sha256Lane;
};
