#pragma once
// Writes one package: a zip archive whose entries carry what the updater's zip reader
// understands (Unix modes in the upper half of the external attributes, the extended-timestamp
// field with the modification time), written the same way for the same tree every time: every
// entry carries the one time given, so the bytes depend on names, contents and modes alone.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "tools/publish/ReleaseItem.h"

namespace publish {

class PackageWriter {
public:
    // entryTime: seconds since 1970 UTC (see EntryTime). Throws WriteFailure.
    PackageWriter(const std::filesystem::path& zipPath, std::int64_t entryTime);
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    void Add(const PackageEntry& entry);  // throws WriteFailure (Refusal for a file that grew past 4 GiB)
    void Finish();                        // throws WriteFailure

    // "Made by" Unix (3) with format version 2.0, so readers look at the Unix modes.
    static constexpr unsigned long kVersionMadeBy = 3 << 8 | 20;

    static std::uint32_t ExternalAttributes(const PackageEntry& entry);
    static unsigned long DosDateTime(std::int64_t unixSeconds);
    static std::array<unsigned char, 9> ExtendedTimestamp(std::int64_t unixSeconds);

private:
    struct ZipCloser {
        void operator()(void* zip) const;
    };

    void OpenEntry(const PackageEntry& entry);
    void CopyData(const PackageEntry& entry);
    void CloseEntry(const PackageEntry& entry);

    std::filesystem::path m_path;
    std::int64_t m_entryTime;
    std::unique_ptr<void, ZipCloser> m_zip;
};

}  // namespace publish
