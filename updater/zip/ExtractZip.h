#pragma once
// Unpacking of update packages into their folders.

// Unpacks every entry of the archive at zipPath (a full path) into destFolder (a full path, no
// trailing separator), stopping at the first entry that fails. Entry names that are absolute,
// drive-like ("C:x") or hold a ".." component are refused, so nothing is written outside
// destFolder. A file entry's folders are made when the archive has no entries for them (never
// through a link). The current folder is the same afterwards as before.
// 0: every entry unpacked; -1: an argument null or empty, destFolder cannot be made, or the
// archive cannot be opened; otherwise the ZipResult code of the entry at which unpacking stopped.
int ExtractZip(const char* zipPath, const char* destFolder);

// True when something exists at path, or path is absolute and its missing folders were created
// (the shortest first; failures to create are not examined). False for a relative path that does
// not exist, or one too long for a path buffer: nothing is created then. Either separator counts.
bool EnsurePathExists(const char* path);

// Turns every backslash of text into the native separator '/', in place.
void ToNativeSeparators(char* text);

// True for an entry name ExtractZip refuses: beginning with a separator, a colon as its second
// character, or ".." as one of its components (between separators of either kind).
bool IsRefusedEntryName(const char* name);
