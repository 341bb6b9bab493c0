#pragma once
// The packages' versions in verinfo.ini ([Version]): the digest of the package each folder was
// last filled from. The check compares it with the manifest's key; the installation writes it
// once a folder is whole, and drops it with a removed package's folder.
#include <string>

struct ItemPlace;

class VersionRecord {
public:
    static constexpr const char* kFileName = "verinfo.ini";

    // folder: the program folder, ending with a separator.
    explicit VersionRecord(const std::string& folder);

    const std::string& Path() const { return m_path; }

    // True when the package's record, looked up as the check looks it up, names key (letter case
    // ignored; at most 32 characters of the record take part, as a 33-character buffer reads it).
    bool Names(const ItemPlace& package, const std::string& key) const;
    // True when the record under either of the package's keys names key: a removed package's
    // folder is the listed one when the check's key or the installation's names it.
    bool NamesUnderEitherKey(const ItemPlace& package, const std::string& key) const;
    // Records the package's digest; false when the file cannot be written (the next check then
    // fetches the package again). The file is replaced whole: a kill leaves the old record or the new.
    bool Record(const ItemPlace& package, const std::string& digest) const;
    // Drops the package's records that name key; true when none is left.
    bool Forget(const ItemPlace& package, const std::string& key) const;

private:
    bool KeyNames(const std::string& recordKey, const std::string& key) const;

    std::string m_path;
};
