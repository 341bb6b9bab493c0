#pragma once
// What a queued item is and where it goes, decided once from its local name when it is queued,
// and carried with it to the check, the download and the installation.
#include <string>
#include <string_view>

enum class ItemKind {
    kFile,        // moved into place below the program folder
    kPackage,     // a ".zip" unpacked into its own folder, its version recorded
    kOwnProgram,  // the running updater: its new copy is set down beside it as ".EX_"
};

struct ItemPlace {
    ItemKind kind = ItemKind::kFile;
    // Below the download folder and, for a file, the program folder: native separators.
    std::string localPath;
    // Where the installation puts a file or the own program's new copy; empty for a package.
    std::string installedPath;
    // A package's folder below the program folder; empty otherwise.
    std::string packageFolder;
    // A package's keys in the version record: the check looks it up under one, the installation
    // records it under the other (they differ for a name with more than one dot).
    std::string versionLookupKey;
    std::string versionRecordKey;

    // ownProgramName: the running updater's file name (compared ignoring letter case).
    static ItemPlace Of(std::string_view localName, std::string_view ownProgramName);
};
