#pragma once
// Reads back an archive with minizip's reader, for checks on what a package holds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace toolstest {

struct ZippedEntry {
    std::string name;
    std::uint32_t externalAttributes = 0;
    unsigned versionMadeBy = 0;
    unsigned flags = 0;  // general purpose bits
    unsigned long dosDate = 0;
    std::string localExtra;  // the local header's extra field, raw
    std::string data;        // inflated
};

class ZipListing {
public:
    // Entries in archive order; throws std::runtime_error when the archive cannot be read.
    static std::vector<ZippedEntry> Read(const std::filesystem::path& archive);

    // The modification time of an extended-timestamp ("UT") block in an extra field, if any.
    static std::optional<std::uint32_t> ExtendedModificationTime(const std::string& extra);
};

}  // namespace toolstest
