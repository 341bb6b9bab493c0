#include "updater/digest/DigestingWriter.h"

#include <algorithm>
#include <cstring>

DigestingWriter::DigestingWriter(fs::File& file, const std::string& path, std::uint64_t keptLength, bool withSha256)
    : m_file(file), m_length(keptLength), m_sha256(withSha256 ? std::make_unique<crypto::Sha256>() : nullptr) {
    m_lanes.push_back(std::make_unique<DigestLane>(
        [this](const std::uint8_t* data, std::size_t size) { m_md5.Update(data, size); }, path));
    if (m_sha256)
        m_lanes.push_back(std::make_unique<DigestLane>(
            [this](const std::uint8_t* data, std::size_t size) { m_sha256->Update(data, size); }, path));
    m_filling = &FreeChunk();
    m_filling->offset = keptLength;
    if (keptLength > 0) {
        m_offered = true;
        for (auto& lane : m_lanes) lane->StartWith(keptLength);
    }
}

DigestingWriter::~DigestingWriter() {
    if (m_finished || m_writeFailed || m_filling->size == 0) return;
    try {
        m_file.Write(m_filling->bytes.get(), static_cast<unsigned>(m_filling->size));
    } catch (const fs::FileException&) {
        // Ending anyway: the part is only shorter.
    }
}

std::span<std::uint8_t> DigestingWriter::Room() {
    return {m_filling->bytes.get() + m_filling->size, m_filling->capacity - m_filling->size};
}

void DigestingWriter::Commit(std::size_t size) {
    m_filling->size += std::min(size, m_filling->capacity - m_filling->size);
    if (m_filling->size == m_filling->capacity) WriteChunk();
}

void DigestingWriter::Append(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::span<std::uint8_t> room = Room();
        const std::size_t taken = std::min(size, room.size());
        std::memcpy(room.data(), bytes, taken);
        Commit(taken);
        bytes += taken;
        size -= taken;
    }
}

void DigestingWriter::Flush() {
    if (m_filling->size > 0) WriteChunk();
}

DigestingWriter::Digests DigestingWriter::Finish() {
    m_finished = true;
    if (!m_offered) {
        // The whole file is this one chunk: digested here, no lane thread started.
        m_file.Write(m_filling->bytes.get(), static_cast<unsigned>(m_filling->size));
        m_length += m_filling->size;
        for (auto& lane : m_lanes) lane->DigestHere(*m_filling);
    } else {
        Flush();
    }
    Digests digests;
    digests.complete = true;
    for (auto& lane : m_lanes) digests.complete = lane->Finish(m_length) && digests.complete;
    if (!digests.complete) return Digests{};
    digests.md5Hex = Md5::ToHex(m_md5.Final());
    if (m_sha256) digests.sha256Hex = m_sha256->FinishHex();
    return digests;
}

void DigestingWriter::WriteChunk() {
    m_writeFailed = true;  // a chunk written in part must not be written again after it
    m_file.Write(m_filling->bytes.get(), static_cast<unsigned>(m_filling->size));
    m_writeFailed = false;
    m_length += m_filling->size;
    m_offered = true;
    for (auto& lane : m_lanes) lane->Offer(*m_filling);
    DigestChunk& next = FreeChunk();
    next.size = 0;
    next.offset = m_length;
    m_filling = &next;
}

DigestChunk& DigestingWriter::FreeChunk() {
    // Each lane holds at most its queue and the chunk it digests, so a pool of that many per
    // lane and one more always has a free chunk: the search never adds beyond that.
    for (auto& chunk : m_chunks)
        if (chunk.get() != m_filling && chunk->IsFree()) return *chunk;
    m_chunks.push_back(std::make_unique<DigestChunk>(kChunkSize));
    return *m_chunks.back();
}

DigestingWriter::Digests::Verdict DigestingWriter::Digests::Against(std::string_view md5Key,
                                                                    std::string_view sha256) const {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const auto sameIgnoringCase = [&](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [&](char x, char y) { return lower(x) == lower(y); });
    };
    if (!complete) return Verdict::unreadable;
    if (!sameIgnoringCase(md5Hex, md5Key)) return Verdict::md5Differs;
    if (!sha256.empty() && sha256Hex != sha256) return Verdict::sha256Differs;
    return Verdict::matches;
}
