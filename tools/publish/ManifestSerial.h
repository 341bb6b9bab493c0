#pragma once
// The manifest's serial number. Updaters that check signatures refuse a serial lower than one
// they accepted before, so a publication must never go back: the next serial is the previous
// site manifest's plus one, or the current time in seconds when that is larger (so that a site
// folder made afresh still continues above what players have seen).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace publish {

class ManifestSerial {
public:
    // previousManifest may be missing. Warnings (an unreadable previous serial) are added to
    // warnings. Throws Refusal when the previous serial cannot be exceeded.
    static std::uint64_t Next(const std::filesystem::path& previousManifest, std::int64_t now,
                              std::vector<std::string>& warnings);

    // The serial attribute of a manifest's root element; nullopt when the file, the attribute or
    // its decimal number is missing or unreadable.
    static std::optional<std::uint64_t> Read(const std::filesystem::path& manifest);
};

}  // namespace publish
