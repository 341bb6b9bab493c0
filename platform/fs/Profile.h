#pragma once
// INI ("profile") files with the reference semantics:
//  - section and key names compare letter-case-insensitively (ASCII letters);
//  - names and values are trimmed of surrounding blanks (spaces and tabs);
//  - on read, one pair of matching surrounding double or single quotes is dropped from a value;
//  - a missing file, section or key yields the default (itself trimmed of trailing blanks);
//  - a line "key" without '=' is not a key; lines may end with "\r\n";
//  - the first section of a name and the first key of a name inside it win.
// On write every other line (comments, blank lines, other sections) is kept byte for byte; the
// key's line is replaced in place or a new line is added after the section's last key;
// the section (and the file) are created when missing. The new file is written to a temporary
// file in the same folder and renamed over the old one, so a crash never leaves half a file.
#include <string>
#include <vector>

namespace fs {

std::string ReadIniString(const std::string& section, const std::string& key, const std::string& defaultValue,
                          const std::string& iniPath);

// Reads a decimal integer value (leading blanks, optional sign); defaultValue when missing or
// when the value does not start with a number.
long ReadIniInt(const std::string& section, const std::string& key, long defaultValue, const std::string& iniPath);

// Writes key=value into the section. Returns false when the file cannot be read or written
// or a name is empty / holds a line break or (for keys) '='.
bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& iniPath);

// Removes the key's line from the section (every other line kept byte for byte). True when the
// key is not in the file afterwards (a missing file, section or key included).
bool DeleteIniKey(const std::string& section, const std::string& key, const std::string& iniPath);

// The names of the section's keys in file order (the first of each name only), as written.
std::vector<std::string> ReadIniKeys(const std::string& section, const std::string& iniPath);

}  // namespace fs
