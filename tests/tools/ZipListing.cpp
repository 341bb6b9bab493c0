/*
 * Walks an archive with minizip and copies each entry's header fields, raw local extra field and
 * inflated data into a ZippedEntry. The archive handle keeps a current entry, which Read moves
 * forward and ReadCurrent opens, reads and closes.
 */
#include "tests/tools/ZipListing.h"

#include <unzip.h>

#include <memory>
#include <stdexcept>

namespace toolstest {

namespace {

struct UnzipCloser {
    void operator()(void* archive) const { unzClose(archive); }
};

// The lowest byte comes first: 05 00 gives 5. Callers check that the bytes exist.
std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

ZippedEntry ReadCurrent(void* archive) {
    unz_file_info64 info{};
    char name[1024] = {};
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw std::runtime_error("cannot read an entry record");
    ZippedEntry entry;
    entry.name = name;
    entry.externalAttributes = static_cast<std::uint32_t>(info.external_fa);
    entry.versionMadeBy = static_cast<unsigned>(info.version);
    entry.flags = static_cast<unsigned>(info.flag);
    entry.dosDate = info.dosDate;
    if (unzOpenCurrentFile(archive) != UNZ_OK) throw std::runtime_error("cannot open entry " + entry.name);
    // Called without a buffer, this returns the size needed.
    const int extraSize = unzGetLocalExtrafield(archive, nullptr, 0);
    if (extraSize > 0) {
        entry.localExtra.resize(static_cast<std::size_t>(extraSize));
        unzGetLocalExtrafield(archive, entry.localExtra.data(), static_cast<unsigned>(extraSize));
    }
    char block[16384];
    int got = 0;
    while ((got = unzReadCurrentFile(archive, block, sizeof block)) > 0)
        entry.data.append(block, static_cast<std::size_t>(got));
    // minizip reports a checksum mismatch on closing, and only after the entry was read to its
    // end.
    if (unzCloseCurrentFile(archive) != UNZ_OK || got < 0) throw std::runtime_error("bad data in entry " + entry.name);
    return entry;
}

}  // namespace

std::vector<ZippedEntry> ZipListing::Read(const std::filesystem::path& archive) {
    std::unique_ptr<void, UnzipCloser> zip(unzOpen64(archive.c_str()));
    if (!zip) throw std::runtime_error("cannot open " + archive.string());
    std::vector<ZippedEntry> entries;
    for (int at = unzGoToFirstFile(zip.get()); at == UNZ_OK; at = unzGoToNextFile(zip.get()))
        entries.push_back(ReadCurrent(zip.get()));
    return entries;
}

std::optional<std::uint32_t> ZipListing::ExtendedModificationTime(const std::string& extra) {
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::uint32_t size = LittleEndian(extra, at + 2, 2);
        // A block is a two-byte tag, a two-byte size and the data. For "UT" the data starts with a
        // flag byte whose bit 0 announces a four-byte modification time, hence at least 5 bytes,
        // with the time at offset 5.
        if (extra.compare(at, 2, "UT") == 0 && size >= 5 && at + 4 + size <= extra.size() && (extra[at + 4] & 1) != 0)
            return LittleEndian(extra, at + 5, 4);
        at += 4 + size;
    }
    return std::nullopt;
}

}  // namespace toolstest
