#pragma once
// What an entry's external attributes and "version made by" say about the file to create.
#include <cstdint>
#include <optional>

// FILE_ATTRIBUTE_* bits from the archive's 32-bit external attributes (MS-DOS half below,
// Unix mode above).
uint32_t AttributesFromExternal(uint32_t externalAttributes);

// The Unix mode an entry carries: only archives made on a Unix-like host put one in the upper
// half of the external attributes; empty otherwise.
std::optional<uint32_t> UnixModeOf(uint32_t versionMadeBy, uint32_t externalAttributes);

// True for an entry that stands for a symbolic link.
bool IsSymbolicLinkMode(std::optional<uint32_t> unixMode);

// Permission bits of an extracted file: the Unix mode's own bits when there is one (no set-id or
// sticky bits, so executables stay executable), else read-only or writable by the attributes.
unsigned FilePermissions(uint32_t attributes, std::optional<uint32_t> unixMode);
