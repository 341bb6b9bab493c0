/*
 * Reads a file in blocks and feeds each block to both digests, so a large file never has to fit in
 * memory. Describe checks the size, calls Of and packs the results into a manifest line.
 */
#include "tools/publish/FileDigest.h"

#include <fstream>
#include <vector>

#include "platform/crypto/Sha256.h"
#include "tools/publish/Refusal.h"
#include "tools/publish/ReleaseScanner.h"
#include "tools/publish/WriteFailure.h"
#include "updater/digest/Md5.h"

namespace publish {

FileDigests FileDigest::Of(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input) throw WriteFailure("cannot read " + file.string());
    Md5 md5;
    crypto::Sha256 sha256;
    std::vector<char> block(64 * 1024);
    while (input) {
        input.read(block.data(), static_cast<std::streamsize>(block.size()));
        // A 150000-byte file arrives as 65536, 65536 and 18928 bytes; the short last read still
        // has to be digested.
        const auto count = static_cast<std::size_t>(input.gcount());
        md5.Update(block.data(), count);
        sha256.Update(block.data(), count);
    }
    // Reaching the end sets the stream's eof and fail bits but not bad, so only a real read error
    // throws.
    if (input.bad()) throw WriteFailure("cannot read " + file.string());
    return FileDigests{Md5::ToHex(md5.Final()), sha256.FinishHex()};
}

ManifestItem FileDigest::Describe(const std::string& name, const std::filesystem::path& served) {
    const std::uintmax_t size = std::filesystem::file_size(served);
    // Checked before the digests, so an oversized file is refused without being read through.
    if (size >= ReleaseScanner::kSizeLimit)
        throw Refusal({name + ": the site file has 4 GiB or more; the manifest's size is a 32-bit number"});
    const FileDigests digests = Of(served);
    return ManifestItem{name, static_cast<std::uint32_t>(size), digests.md5, digests.sha256, {}, {}};
}

}  // namespace publish
