#include "updater/item/RemovedItem.h"

#include "platform/fs/Path.h"

std::string RemovedItem::Target() const {
    if (place.kind != ItemKind::kPackage) return place.installedPath;
    const std::string last = fs::FindFileName(place.packageFolder);
    return last.empty() || last == "." || last == ".." ? std::string() : place.packageFolder;
}
