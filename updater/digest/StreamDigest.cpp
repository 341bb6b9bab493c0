/*
 * Passes appended bytes to one lane per digest and collects the results at the end. The lanes'
 * callbacks update m_md5 and m_sha256, so FinishHex finishes a lane before it reads that lane's
 * digest.
 */
#include "updater/digest/StreamDigest.h"

StreamDigest::StreamDigest(bool withSha256)
    : m_sha256(withSha256 ? std::make_unique<crypto::Sha256>() : nullptr),
      m_md5Lane([this](const std::uint8_t* data, std::size_t size) { m_md5.Update(data, size); })
{
    // Created only after m_sha256 exists, since the callback dereferences it unchecked.
    if (m_sha256)
        m_sha256Lane = std::make_unique<DigestLane>(
            [this](const std::uint8_t* data, std::size_t size) { m_sha256->Update(data, size); });
}

StreamDigest::~StreamDigest() = default;

void StreamDigest::Append(const void* data, std::size_t size)
{
    m_md5Lane.Append(data, size);
    if (m_sha256Lane)
        m_sha256Lane->Append(data, size);
}

std::string StreamDigest::FinishHex()
{
    m_md5Lane.Finish();
    if (m_sha256Lane) {
        m_sha256Lane->Finish();
        m_sha256Hex = m_sha256->FinishHex();
    }
    return Md5::ToHex(m_md5.Final());
}
