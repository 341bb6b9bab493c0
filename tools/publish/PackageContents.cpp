#include "tools/publish/PackageContents.h"

#include <unzip.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "tools/publish/PackageWriter.h"

namespace publish {

namespace {

constexpr std::size_t kCompareBlock = 64 * 1024;
constexpr std::size_t kNameRoom = 1024;  // entry names are at most 259 bytes

struct UnzipCloser {
    void operator()(void* archive) const { unzClose(archive); }
};

// The entry's data, read to its end (where the reader checks its CRC), against the file's bytes.
bool SameData(void* archive, const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    if (!input || unzOpenCurrentFile(archive) != UNZ_OK) return false;
    std::string zipped(kCompareBlock, '\0');
    std::string original(kCompareBlock, '\0');
    bool same = true;
    for (;;) {
        const int got = unzReadCurrentFile(archive, zipped.data(), static_cast<unsigned>(zipped.size()));
        if (got < 0) {
            same = false;
            break;
        }
        input.read(original.data(), got == 0 ? 1 : got);  // at the entry's end, the file must end too
        if (got == 0) {
            same = input.gcount() == 0;
            break;
        }
        if (input.gcount() != got || std::memcmp(zipped.data(), original.data(), std::size_t(got)) != 0) {
            same = false;
            break;
        }
    }
    return unzCloseCurrentFile(archive) == UNZ_OK && same;
}

bool SameEntry(void* archive, const PackageEntry& entry) {
    unz_file_info64 info{};
    char name[kNameRoom] = {};
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.size_filename >= sizeof name || entry.name != name) return false;
    if (info.external_fa != PackageWriter::ExternalAttributes(entry)) return false;
    if (entry.isDirectory) return info.uncompressed_size == 0;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(entry.source, error);
    return !error && info.uncompressed_size == size && SameData(archive, entry.source);
}

}  // namespace

bool PackageContents::Matches(const std::filesystem::path& archive, const std::vector<PackageEntry>& entries) {
    std::unique_ptr<void, UnzipCloser> zip(unzOpen64(archive.c_str()));
    if (!zip) return false;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK || global.number_entry != entries.size()) return false;
    int at = unzGoToFirstFile(zip.get());
    for (const PackageEntry& entry : entries) {
        if (at != UNZ_OK || !SameEntry(zip.get(), entry)) return false;
        at = unzGoToNextFile(zip.get());
    }
    return at == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace publish
