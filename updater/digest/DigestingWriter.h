#pragma once
// The local file of a download and its digests (MD5, and SHA-256 on request) worked out while
// it is written. The bytes are gathered into large chunks; each is written to the file in one
// call and lent to the digest lanes, which digest it in place on threads of their own, so no
// byte is copied for a digest. A part an earlier run kept is digested from the file at the same
// time as the rest arrives, and a lane that falls behind reads back from the file instead of
// holding up the transfer: memory stays a few chunks whatever the file's length.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/Sha256.h"
#include "platform/fs/File.h"
#include "updater/digest/DigestChunk.h"
#include "updater/digest/DigestLane.h"
#include "updater/digest/Md5.h"

class DigestingWriter {
public:
    struct Digests {
        bool complete = false;  // false: bytes of the file could not be read back; no digest then
        std::string md5Hex;     // 32 lower-case hexadecimal digits
        std::string sha256Hex;  // 64; empty when none was asked for

        enum class Verdict { matches, unreadable, md5Differs, sha256Differs };
        // Against the manifest's digests: its MD5 key in any letter case and, when it gives
        // one, its SHA-256 (lower case).
        Verdict Against(std::string_view md5Key, std::string_view sha256) const;
    };

    // file is open for writing at keptLength, its first keptLength bytes kept from an earlier
    // run; path names it for reading those (and any the lanes fall behind on) back.
    DigestingWriter(fs::File& file, const std::string& path, std::uint64_t keptLength, bool withSha256);
    // An unfinished writer still writes out the bytes it holds (errors ignored): a transfer cut
    // by a failure keeps every byte that came, for the next run to continue.
    ~DigestingWriter();
    DigestingWriter(const DigestingWriter&) = delete;
    DigestingWriter& operator=(const DigestingWriter&) = delete;

    // Where the next bytes go: never empty. Commit says how many were put there.
    std::span<std::uint8_t> Room();
    void Commit(std::size_t size);  // throws fs::FileException when the file refuses a chunk
    void Append(const void* data, std::size_t size);
    // Writes out the bytes held, so the file has every byte so far (a Cancel keeps the part).
    void Flush();
    // Writes out the rest and waits for the digests of the whole file. Once only.
    Digests Finish();

    std::uint64_t Length() const { return m_length + m_filling->size; }

private:
    static constexpr std::size_t kChunkSize = 128 * 1024;

    void WriteChunk();
    DigestChunk& FreeChunk();

    fs::File& m_file;
    std::uint64_t m_length;  // bytes in the file
    bool m_writeFailed = false;
    bool m_offered = false;  // a lane has seen a chunk or the kept part
    bool m_finished = false;
    std::vector<std::unique_ptr<DigestChunk>> m_chunks;
    DigestChunk* m_filling = nullptr;
    Md5 m_md5;
    std::unique_ptr<crypto::Sha256> m_sha256;
    // Declared last: the lanes end before the chunks and the digests they use.
    std::vector<std::unique_ptr<DigestLane>> m_lanes;
};
