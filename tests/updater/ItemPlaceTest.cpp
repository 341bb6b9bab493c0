// What an item is and where it goes, from its local name: the check, the download and the
// installation all take these from the queue record.
#include <gtest/gtest.h>

#include <string>

#include "updater/item/ItemPlace.h"

namespace {

TEST(ItemPlace, KindPathsAndVersionKeys) {
    struct Case {
        std::string name;
        ItemKind kind;
        std::string localPath, installedPath, packageFolder, lookupKey, recordKey;
    } cases[] = {
        {"a.dat", ItemKind::kFile, "a.dat", "a.dat", "", "", ""},
        {"sub\\a.dat", ItemKind::kFile, "sub/a.dat", "sub/a.dat", "", "", ""},
        {"\xB0\\x.dat", ItemKind::kFile, "\xB0\\x.dat", "\xB0\\x.dat", "", "", ""},  // 0x5C as a trail byte
        {"maps.zip", ItemKind::kPackage, "maps.zip", "", "maps", "maps", "maps"},
        {"MAPS.ZIP", ItemKind::kPackage, "MAPS.ZIP", "", "MAPS", "MAPS", "MAPS"},
        {"a.b.zip", ItemKind::kPackage, "a.b.zip", "", "a.b", "a", "a.b"},  // looked up and recorded apart
        {"sub\\pkg.zip", ItemKind::kPackage, "sub/pkg.zip", "", "sub/pkg", "sub\\pkg", "sub\\pkg"},
        {"zip", ItemKind::kFile, "zip", "zip", "", "", ""},
        {"Quillarn", ItemKind::kOwnProgram, "Quillarn", "Quillarn.EX_", "", "", ""},
        {"quillarn", ItemKind::kOwnProgram, "quillarn", "quillarn.EX_", "", "", ""},
        {"sub\\Quillarn", ItemKind::kFile, "sub/Quillarn", "sub/Quillarn", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemPlace place = ItemPlace::Of(c.name, "Quillarn");
        EXPECT_EQ(place.kind, c.kind);
        EXPECT_EQ(place.localPath, c.localPath);
        EXPECT_EQ(place.installedPath, c.installedPath);
        EXPECT_EQ(place.packageFolder, c.packageFolder);
        EXPECT_EQ(place.versionLookupKey, c.lookupKey);
        EXPECT_EQ(place.versionRecordKey, c.recordKey);
    }
}

}  // namespace
