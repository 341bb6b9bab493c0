#include "updater/delta/FileChunks.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/fs/File.h"

namespace FileChunks {

namespace {

constexpr std::size_t kReadBlock = 1024 * 1024;

// Reads until the buffer holds `want` bytes or the stream ends.
std::size_t Fill(const Reader& read, std::uint8_t* buffer, std::size_t held, std::size_t want) {
    while (held < want) {
        const std::size_t got = read(buffer + held, want - held);
        if (got == 0) break;
        held += got;
    }
    return held;
}

}  // namespace

bool Walk(const Reader& read, const Chunker& chunker, const Visit& visit) {
    const std::size_t capacity = kReadBlock + chunker.Sizes().maximum;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    std::uint64_t offset = 0;
    std::size_t held = Fill(read, buffer.get(), 0, capacity);
    std::size_t at = 0;
    while (at < held) {
        // Every cut sees a whole maximum chunk ahead, or the end of the file.
        if (held - at < chunker.Sizes().maximum && held == capacity) {
            std::memmove(buffer.get(), buffer.get() + at, held - at);
            held = Fill(read, buffer.get(), held - at, capacity);
            at = 0;
            continue;
        }
        const std::size_t length = chunker.Cut(buffer.get() + at, held - at);
        if (!visit(offset, buffer.get() + at, length)) return false;
        offset += length;
        at += length;
        if (at == held && held == capacity) {
            held = Fill(read, buffer.get(), 0, capacity);
            at = 0;
        }
    }
    return true;
}

Reader FileReader(fs::File& file) {
    return [&file](std::uint8_t* buffer, std::size_t size) -> std::size_t {
        return file.Read(buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
    };
}

}  // namespace FileChunks
