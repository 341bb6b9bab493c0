/*
 * Lists the exported names of a 64-bit Windows DLL by parsing the file's bytes, without loading
 * it. ExportedNames hands the bytes to a PeImage, which reads the headers and section table first,
 * because the export directory gives memory addresses that only the sections can turn into file
 * offsets. Reads that fall outside the file come back as nullopt, and each step turns that into a
 * reason in *why.
 */
#include "ExportedNames.h"

#include <cstdint>

#include "tests/support/TestFiles.h"

namespace component_test {
namespace {

// Bounds-checked little-endian reads from the file's bytes.
class ImageBytes {
public:
    explicit ImageBytes(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::optional<uint32_t> U32(uint64_t offset) const { return Read(offset, 4); }
    std::optional<uint32_t> U16(uint64_t offset) const { return Read(offset, 2); }
    std::optional<std::string> CString(uint64_t offset) const {
        if (offset >= m_bytes.size()) return std::nullopt;
        const size_t end = m_bytes.find('\0', offset);
        if (end == std::string::npos) return std::nullopt;
        return m_bytes.substr(offset, end - offset);
    }

private:
    std::optional<uint32_t> Read(uint64_t offset, unsigned size) const {
        // The sum is made in 64 bits, so a 32-bit offset near the top, such as 0xFFFFFFFE plus 4,
        // does not wrap round to a small number.
        if (offset + size > m_bytes.size()) return std::nullopt;
        uint32_t value = 0;
        for (unsigned i = 0; i < size; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(m_bytes[offset + i])) << (8 * i);
        return value;
    }

    std::string m_bytes;
};

// One section's place in memory and in the file; address and size describe the loaded image.
struct Section {
    uint32_t address;
    uint32_t size;
    uint32_t fileOffset;
};

class PeImage {
public:
    explicit PeImage(std::string bytes) : m_image(std::move(bytes)) {}

    // The names of the export directory; ordinals without a name count as a failure, since
    // a host could still reach them.
    std::optional<std::vector<std::string>> ExportNames(std::string* why) {
        if (!ReadHeaders(why)) return std::nullopt;
        // No export directory is a valid image that exports nothing, so the result is an empty
        // list and not a failure.
        if (m_exportRva == 0) return std::vector<std::string>{};
        const auto directory = FileOffset(m_exportRva);
        if (!directory) return Fail(why, "the export directory lies outside every section");
        const auto functionCount = m_image.U32(*directory + 20);
        const auto nameCount = m_image.U32(*directory + 24);
        const auto namesRva = m_image.U32(*directory + 32);
        if (!functionCount || !nameCount || !namesRva) return Fail(why, "the export directory is cut short");
        // The function count covers every slot of the address table, so three slots with two names
        // end here.
        if (*functionCount != *nameCount) return Fail(why, "some exports have an ordinal and no name");
        return ReadNames(*namesRva, *nameCount, why);
    }

private:
    static std::nullopt_t Fail(std::string* why, const char* reason) {
        *why = reason;
        return std::nullopt;
    }
    static bool Refuse(std::string* why, const char* reason) {
        *why = reason;
        return false;
    }

    bool ReadHeaders(std::string* why) {
        const auto peOffset = m_image.U32(0x3c);
        // Where the signature lies is itself read from the file, so a missing offset gives a
        // missing signature.
        const auto signature = peOffset ? m_image.U32(*peOffset) : std::nullopt;
        // An empty optional compares unequal to a number, so a file too short for either mark is
        // refused here too.
        if (m_image.U16(0) != 0x5a4d || signature != 0x00004550) return Refuse(why, "not a PE image");
        const uint64_t coff = *peOffset + 4;
        const auto sectionCount = m_image.U16(coff + 2);
        const auto optionalSize = m_image.U16(coff + 16);
        const uint64_t optional = coff + 20;
        // PE32+ (64-bit) keeps its data directories 112 bytes into the optional header.
        if (!sectionCount || !optionalSize || m_image.U16(optional) != 0x20b)
            return Refuse(why, "not a 64-bit PE image");
        // The export directory is the first entry of the data directories, and its address comes
        // before its size.
        const auto exportRva = m_image.U32(optional + 112);
        if (!exportRva) return Refuse(why, "no data directories");
        m_exportRva = *exportRva;
        // The section table starts right after the optional header, whose length the file states
        // itself.
        return ReadSections(optional + *optionalSize, *sectionCount, why);
    }

    bool ReadSections(uint64_t table, uint32_t count, std::string* why) {
        for (uint32_t i = 0; i < count; ++i) {
            // Each section header takes 40 bytes.
            const uint64_t entry = table + 40ull * i;
            const auto size = m_image.U32(entry + 8);
            const auto address = m_image.U32(entry + 12);
            const auto fileOffset = m_image.U32(entry + 20);
            if (!size || !address || !fileOffset) return Refuse(why, "the section table is cut short");
            m_sections.push_back({*address, *size, *fileOffset});
        }
        return true;
    }

    // Turns a memory address relative to the image base into a file offset. With a section at
    // 0x1000, size 0x500 and file offset 0x400, address 0x1234 lies 0x234 into the section and
    // gives 0x634.
    std::optional<uint64_t> FileOffset(uint32_t rva) const {
        for (const Section& section : m_sections) {
            // Subtracting after the first check avoids address + size, which could overflow 32
            // bits.
            if (rva >= section.address && rva - section.address < section.size)
                return uint64_t{section.fileOffset} + (rva - section.address);
        }
        return std::nullopt;
    }

    std::optional<std::vector<std::string>> ReadNames(uint32_t namesRva, uint32_t count, std::string* why) const {
        const auto table = FileOffset(namesRva);
        if (!table) return Fail(why, "the name table lies outside every section");
        std::vector<std::string> names;
        for (uint32_t i = 0; i < count; ++i) {
            // The table holds 32-bit addresses of names, not the names, so each one needs its own
            // translation. A failure in any of the three steps carries through to the check on
            // name.
            const auto nameRva = m_image.U32(*table + 4ull * i);
            const auto nameOffset = nameRva ? FileOffset(*nameRva) : std::nullopt;
            const auto name = nameOffset ? m_image.CString(*nameOffset) : std::nullopt;
            if (!name) return Fail(why, "an export name cannot be read");
            names.push_back(*name);
        }
        return names;
    }

    ImageBytes m_image;
    uint32_t m_exportRva = 0;
    std::vector<Section> m_sections;
};

}  // namespace

std::optional<std::vector<std::string>> ExportedNames(const std::string& library, std::string* why) {
    PeImage image(testsupport::ReadFile(library));
    return image.ExportNames(why);
}

}  // namespace component_test
