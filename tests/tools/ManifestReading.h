#pragma once
// Reads back a published update.xml with libxml2's XPath, as the updater selects its elements.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace toolstest {

struct ManifestLine {
    std::string name;
    std::string size;
    std::string key;
    std::string sha256;  // "<missing>" when the element has none

    bool operator==(const ManifestLine&) const = default;
};

class ManifestReading {
public:
    // The elements the expression selects, in document order; throws std::runtime_error when the
    // file is not well-formed XML.
    static std::vector<ManifestLine> Lines(const std::filesystem::path& manifest,
                                           const char* xpath = "/manifest/velmora/item");
    static std::vector<std::string> Names(const std::filesystem::path& manifest,
                                          const char* xpath = "/manifest/velmora/item");
    static std::optional<std::string> RootAttribute(const std::filesystem::path& manifest, const char* name);
    static std::uint64_t Serial(const std::filesystem::path& manifest);
};

}  // namespace toolstest
