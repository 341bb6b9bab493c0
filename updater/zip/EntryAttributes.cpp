/*
 * Turns an entry's external attributes into file attributes and, for Unix-like hosts, a file mode.
 * The mode from UnixModeOf feeds the symbolic link test and FilePermissions, which falls back on
 * the attributes when there is none. The functions keep no state.
 */
#include "updater/zip/EntryAttributes.h"

#include "updater/zip/ZipEntry.h"

namespace {

constexpr uint32_t kUnixDirectory = 0x40000000;   // S_IFDIR in the upper half
constexpr uint32_t kUnixOwnerWrite = 0x00800000;  // S_IWUSR in the upper half
constexpr uint32_t kDosReadOnly = 0x01;
constexpr uint32_t kDosHidden = 0x02;
constexpr uint32_t kDosSystem = 0x04;
constexpr uint32_t kDosDirectory = 0x10;
constexpr uint32_t kDosArchive = 0x20;

constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostDarwin = 19;

constexpr uint32_t kFileTypeMask = 0170000;
constexpr uint32_t kSymbolicLinkType = 0120000;

}  // namespace

uint32_t AttributesFromExternal(uint32_t external) {
    uint32_t attributes = FILE_ATTRIBUTE_NORMAL;
    if ((external & kUnixDirectory) || (external & kDosDirectory)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (external & kDosArchive) attributes |= FILE_ATTRIBUTE_ARCHIVE;
    if (external & kDosHidden) attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (!(external & kUnixOwnerWrite) || (external & kDosReadOnly)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (external & kDosSystem) attributes |= FILE_ATTRIBUTE_SYSTEM;
    return attributes;
}

std::optional<uint32_t> UnixModeOf(uint32_t versionMadeBy, uint32_t external) {
    // The host is the upper byte: 0x031E gives 3, Unix, and external attributes 0x81A40000 then
    // yield mode 0100644.
    const unsigned host = (versionMadeBy >> 8) & 0xFF;
    const uint32_t mode = external >> 16;
    if ((host != kHostUnix && host != kHostDarwin) || mode == 0) return std::nullopt;
    return mode;
}

bool IsSymbolicLinkMode(std::optional<uint32_t> unixMode) {
    // The file type is a number, not a set of flags: a regular file's 0100000 shares a bit with
    // 0120000, so the whole field is compared.
    return unixMode && (*unixMode & kFileTypeMask) == kSymbolicLinkType;
}

unsigned FilePermissions(uint32_t attributes, std::optional<uint32_t> unixMode) {
    if (unixMode) return *unixMode & 0777;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
}
