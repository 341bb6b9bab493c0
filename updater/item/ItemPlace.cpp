#include "updater/item/ItemPlace.h"

#include "platform/fs/Path.h"
#include "platform/text/Text.h"
#include "updater/item/ItemName.h"

namespace {

constexpr const char* kWaitingProgramExtension = ".EX_";

ItemKind KindOf(std::string_view localName, std::string_view ownProgramName) {
    if (text::EqualsNoCase(localName, ownProgramName)) return ItemKind::kOwnProgram;
    return ItemName::IsPackage(localName) ? ItemKind::kPackage : ItemKind::kFile;
}

}  // namespace

ItemPlace ItemPlace::Of(std::string_view localName, std::string_view ownProgramName) {
    ItemPlace place;
    place.kind = KindOf(localName, ownProgramName);
    place.localPath = ItemName::ToLocalPath(localName);
    switch (place.kind) {
    case ItemKind::kFile:
        place.installedPath = place.localPath;
        break;
    case ItemKind::kOwnProgram:
        place.installedPath = fs::RenameExtension(place.localPath, kWaitingProgramExtension);
        break;
    case ItemKind::kPackage:
        place.packageFolder = fs::RemoveExtension(place.localPath);
        place.versionLookupKey = ItemName::VersionRecordBase(localName);
        place.versionRecordKey = ItemName::PackageRecordKey(localName);
        break;
    }
    return place;
}
