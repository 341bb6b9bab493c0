#pragma once
// An item that an earlier release had and the current one has not, as the manifest lists it:
// the name it had, and the size and digests of the file the site served under that name. Its
// installed copy goes only while it is that very file (a package: while its record names it).
#include <cstdint>
#include <string>

#include "updater/item/ItemPlace.h"

struct RemovedItem {
    std::string name;  // code page 936
    std::uint32_t size = 0;
    std::string key;     // MD5 digest text
    std::string sha256;  // lower case; empty when the manifest gives none
    ItemPlace place;     // where its installed copy (or package folder) is

    // Where the removal acts below the program folder: a file's path or a package's folder;
    // empty when the name leaves no usable place (a package named ".zip").
    std::string Target() const;
};
