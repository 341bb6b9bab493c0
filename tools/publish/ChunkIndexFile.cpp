/*
 * Builds the chunk index for a large plain file and checks one already on the site. Write streams
 * the served file through ChunkIndexBuilder, stores the serialized index at the staged path and
 * only then records its name and SHA-256 in the entry. SiteHolds compares those same two fields of
 * a manifest line with the index on disk.
 */
#include "tools/publish/ChunkIndexFile.h"

#include <fstream>
#include <sstream>

#include "platform/crypto/Sha256.h"
#include "tools/publish/WriteFailure.h"
#include "updater/delta/ChunkIndexBuilder.h"

namespace publish::ChunkIndexFile {

namespace {

std::string Sha256Of(const std::string& bytes) {
    crypto::Sha256 sha256;
    sha256.Update(bytes.data(), bytes.size());
    return sha256.FinishHex();
}

}  // namespace

bool Wanted(ReleaseItem::Kind kind, std::uint64_t size) {
    // The bound is inclusive: a plain file of 1048576 bytes gets an index, one of 1048575 does
    // not.
    return kind == ReleaseItem::Kind::plainFile && size >= kChunkedFrom;
}

std::string NameFor(const std::string& itemName) { return itemName + ".chunks"; }

bool SiteHolds(const std::filesystem::path& site, const ManifestItem& line) {
    if (line.chunks != NameFor(line.name) || line.chunksSha256.empty()) return false;
    std::ifstream input(site / line.chunks, std::ios::binary);
    if (!input) return false;
    std::ostringstream bytes;
    bytes << input.rdbuf();
    return Sha256Of(bytes.str()) == line.chunksSha256;
}

void Write(const std::filesystem::path& served, const std::filesystem::path& staged, ManifestItem& entry) {
    std::ifstream input(served, std::ios::binary);
    if (!input) throw WriteFailure("cannot read " + served.string() + " for its chunk index");
    const std::string bytes = ChunkIndexBuilder::Build([&input](std::uint8_t* buffer, std::size_t size) {
                                  input.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
                                  // The last block is usually short, and gcount tells the builder
                                  // how much of the buffer is filled.
                                  return static_cast<std::size_t>(input.gcount());
                              }).Serialize();
    if (input.bad()) throw WriteFailure("cannot read " + served.string() + " for its chunk index");
    // Written to the side and renamed into place with the item, like every site file.
    std::ofstream output(staged, std::ios::binary | std::ios::trunc);
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the check after it also catches a disk that fills
    // up at the last moment.
    output.close();
    if (!output) throw WriteFailure("cannot write " + staged.string());
    entry.chunks = NameFor(entry.name);
    entry.chunksSha256 = Sha256Of(bytes);
}

}  // namespace publish::ChunkIndexFile
