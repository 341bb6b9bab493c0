#pragma once
// Archives put together byte by byte, for the fields that a zip writer library does not let a
// test choose: general purpose flags, and extra fields of the central record only.
#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

struct CraftedEntry {
    std::string name;  // the stored bytes; a name ending in '/' is a folder
    uint16_t flags = 0;
    std::string centralExtra;
    std::string data;
};

// A stored (uncompressed) archive made by an MS-DOS host.
std::string CraftArchive(const std::vector<CraftedEntry>& entries);

// Info-ZIP's Unicode path field (tag 0x7075): version 1, the checksum of the stored name it
// belongs to, the UTF-8 name.
std::string UnicodePathField(const std::string& storedName, const std::string& utf8);

}  // namespace ziptest
