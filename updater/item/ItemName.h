#pragma once
// Rules for the item names the manifest names: every path formed from a name must
// stay inside the program folder and the download folder.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ItemName {

// Empty, absolute (leading slash or backslash), with a colon, or with a ".." component
// (between separators of either kind).
bool IsUnsafe(std::string_view name);

// True when the name lost a character on its way into code page 936: the manifest's text is
// converted as the reference system does, with '?' for every character that code page cannot
// hold. '?' is in no real item's name (no file name there can hold it, and in an address it
// would begin a query), so the name cannot be fetched or written as it was meant. Bytes that are
// not code page 936 count the same.
bool LostInConversion(std::string_view name);

// The queue record's name fields: at most 31 characters and a terminator.
inline constexpr std::size_t kQueueRecordSize = 32;

// A name fits the queue record when it has at most 31 characters (bytes of code page 936, so a
// Chinese character counts two).
bool FitsQueueRecord(std::string_view name);

// A package is an item whose extension is ".zip" in any letter case.
bool IsPackage(std::string_view name);

// The key under which the version record is looked up: the name up to its first ".".
std::string VersionRecordBase(std::string_view name);

// The key under which installation records a package: the name without its last extension,
// separators kept as the manifest wrote them, so a name with a folder part (sub\pkg.zip) is
// found again under the key it is looked up by.
std::string PackageRecordKey(std::string_view name);

// The name with backslashes turned into the native separator, for local paths.
std::string ToLocalPath(std::string_view name);

// Decimal unsigned 32-bit number with optional surrounding blanks; nullopt otherwise.
std::optional<std::uint32_t> ParseSize(std::string_view text);

}  // namespace ItemName
