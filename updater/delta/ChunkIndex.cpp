#include "updater/delta/ChunkIndex.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kMagic[8] = {'Q', 'L', 'N', 'C', 'H', 'I', 'D', 'X'};
constexpr std::size_t kShortestDigest = 8;
constexpr std::size_t kLongestLength = 3;  // LEB128 bytes of a length up to 1 MiB

class Input {
public:
    explicit Input(std::string_view bytes) : m_bytes(bytes) {}

    std::size_t Left() const { return m_bytes.size() - m_at; }
    bool Take(void* out, std::size_t size) {
        if (Left() < size) return false;
        std::memcpy(out, m_bytes.data() + m_at, size);
        m_at += size;
        return true;
    }
    template <typename Number>
    bool TakeNumber(Number& value) {
        std::uint8_t raw[sizeof(Number)];
        if (!Take(raw, sizeof raw)) return false;
        value = 0;
        for (std::size_t i = sizeof raw; i-- > 0;) value = Number(value << 8 | raw[i]);
        return true;
    }
    // A LEB128 length of at most kLongestLength bytes.
    bool TakeLength(std::uint32_t& value) {
        value = 0;
        for (std::size_t i = 0; i < kLongestLength; ++i) {
            std::uint8_t byte = 0;
            if (!Take(&byte, 1)) return false;
            value |= std::uint32_t(byte & 0x7f) << (7 * i);
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

template <typename Number>
void PutNumber(std::string& out, Number value) {
    for (std::size_t i = 0; i < sizeof(Number); ++i) out.push_back(char(std::uint8_t(value >> (8 * i))));
}

void PutLength(std::string& out, std::uint32_t value) {
    do {
        const std::uint8_t low = value & 0x7f;
        value >>= 7;
        out.push_back(char(value != 0 ? low | 0x80 : low));
    } while (value != 0);
}

std::optional<ChunkIndex> Refuse(std::string& problem, const char* why) {
    problem = why;
    return std::nullopt;
}

}  // namespace

ChunkIndex::ChunkIndex(ChunkSizes sizes, std::size_t digestWidth, std::uint64_t fileSize,
                       std::vector<IndexedChunk> chunks)
    : m_sizes(sizes), m_digestWidth(digestWidth), m_fileSize(fileSize), m_chunks(std::move(chunks)) {}

std::uint64_t ChunkIndex::LargestFor(std::uint64_t fileSize) {
    constexpr std::uint64_t kAlwaysAllowed = 64 * 1024;
    return std::max(kAlwaysAllowed, fileSize / 32);
}

std::optional<ChunkIndex> ChunkIndex::Parse(std::string_view bytes, std::string& problem) {
    Input input(bytes);
    char magic[sizeof kMagic];
    std::uint8_t version = 0, width = 0, averageBits = 0, reserved = 0;
    ChunkSizes sizes;
    std::uint64_t fileSize = 0;
    std::uint32_t count = 0;
    if (!input.Take(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0)
        return Refuse(problem, "it is not a chunk index");
    if (!input.TakeNumber(version) || !input.TakeNumber(width) || !input.TakeNumber(averageBits) ||
        !input.TakeNumber(reserved) || !input.TakeNumber(sizes.minimum) || !input.TakeNumber(sizes.maximum) ||
        !input.TakeNumber(fileSize) || !input.TakeNumber(count))
        return Refuse(problem, "its header is cut short");
    if (version != kVersion) return Refuse(problem, "it is of an unknown version");
    sizes.averageBits = averageBits;
    if (width < kShortestDigest || width > ChunkDigest::kLongest || reserved != 0 || !sizes.Valid())
        return Refuse(problem, "its chunk sizes or digest width are not ones this updater uses");
    // Each chunk takes at least one length byte and its digest: a count the bytes cannot hold is
    // refused before anything is reserved for it.
    if (count > input.Left() / (1 + width)) return Refuse(problem, "it lists more chunks than it holds");
    if ((count == 0) != (fileSize == 0)) return Refuse(problem, "its chunks do not add up to its size");

    std::vector<IndexedChunk> chunks;
    chunks.reserve(count);
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        IndexedChunk chunk;
        chunk.offset = offset;
        if (!input.TakeLength(chunk.length) || !input.Take(chunk.digest.bytes.data(), width))
            return Refuse(problem, "a chunk's entry is cut short or malformed");
        if (chunk.length == 0 || chunk.length > sizes.maximum)
            return Refuse(problem, "a chunk is empty or longer than the maximum");
        if (chunk.length > fileSize - offset) return Refuse(problem, "its chunks run past its size");
        offset += chunk.length;
        chunks.push_back(chunk);
    }
    if (offset != fileSize) return Refuse(problem, "its chunks do not add up to its size");
    if (input.Left() != 0) return Refuse(problem, "bytes follow its last chunk");
    return ChunkIndex(sizes, width, fileSize, std::move(chunks));
}

std::string ChunkIndex::Serialize() const {
    std::string out(kMagic, sizeof kMagic);
    out.reserve(kHeaderSize + m_chunks.size() * (2 + m_digestWidth));
    PutNumber(out, kVersion);
    PutNumber(out, std::uint8_t(m_digestWidth));
    PutNumber(out, std::uint8_t(m_sizes.averageBits));
    PutNumber(out, std::uint8_t(0));
    PutNumber(out, m_sizes.minimum);
    PutNumber(out, m_sizes.maximum);
    PutNumber(out, m_fileSize);
    PutNumber(out, std::uint32_t(m_chunks.size()));
    for (const IndexedChunk& chunk : m_chunks) {
        PutLength(out, chunk.length);
        out.append(reinterpret_cast<const char*>(chunk.digest.bytes.data()), m_digestWidth);
    }
    return out;
}
