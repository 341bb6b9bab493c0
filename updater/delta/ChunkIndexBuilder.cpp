#include "updater/delta/ChunkIndexBuilder.h"

#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "updater/delta/FileChunks.h"

namespace ChunkIndexBuilder {

ChunkSizes DefaultSizes() { return ChunkSizes{}; }

ChunkIndex Build(const std::string& path, ChunkSizes sizes, std::size_t digestWidth) {
    fs::File file;
    fs::FileException error;
    if (!file.Open(path, fs::File::modeRead | fs::File::shareDenyWrite, &error)) throw error;
    return Build(FileChunks::FileReader(file), sizes, digestWidth);
}

ChunkIndex Build(const FileChunks::Reader& read, ChunkSizes sizes, std::size_t digestWidth) {
    std::vector<IndexedChunk> chunks;
    ChunkDigester digester(digestWidth);
    std::uint64_t size = 0;
    FileChunks::Walk(read, Chunker(sizes), [&](std::uint64_t offset, const std::uint8_t* data, std::size_t length) {
        chunks.push_back(IndexedChunk{offset, static_cast<std::uint32_t>(length), digester.Of(data, length)});
        size = offset + length;
        return true;
    });
    return ChunkIndex(sizes, digestWidth, size, std::move(chunks));
}

}  // namespace ChunkIndexBuilder
