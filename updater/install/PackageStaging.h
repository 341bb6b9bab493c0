#pragma once
// A package folder replaced as a whole. The new contents are unpacked into a staging folder
// beside it and put in place by renames only once they are complete, so a failed unpack, a full
// disk or a killed process never leaves a half-filled package folder. The staging names are
// derived from the folder's own name, so a later installation of the same package recognises
// what an interrupted one left behind and puts the folder back into one whole state.
#include <cstddef>
#include <string>

class InstallCheckpoint;

class PackageStaging {
public:
    // folder: the package folder, a full path without a trailing separator.
    explicit PackageStaging(const std::string& folder);

    const std::string& Folder() const { return m_folder; }
    // Where the new contents are unpacked (complete only once Commit is reached).
    const std::string& Unpacking() const { return m_unpacking; }
    // Where the old contents wait while the new ones take their place, on file systems that
    // cannot swap two folders in one step.
    const std::string& Aside() const { return m_aside; }

    // Every name involved is shorter than maxPath characters.
    bool Fits(std::size_t maxPath) const;

    // After an interrupted installation: the old contents come back when the new ones had not
    // reached their place yet, and whatever lies at the staging names is removed.
    void Recover() const;

    // Puts the complete unpacked contents in place of the folder and removes the old contents.
    // False (the folder as it was) when the renames failed.
    bool Commit(InstallCheckpoint& step) const;

    // Removes what lies at the unpacking name (an unpack that failed part of the way).
    void Discard() const;

private:
    std::string m_folder;
    std::string m_unpacking;
    std::string m_aside;
};
