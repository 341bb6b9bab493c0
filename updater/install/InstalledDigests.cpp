#include "updater/install/InstalledDigests.h"

#include "platform/fs/FileStat.h"
#include "updater/item/UpdateItem.h"

namespace {

// The installed file is the one received (moved, not copied, and not written since): a failed
// move leaves the old file, which this test tells apart.
bool IsTheReceivedFile(const fs::FileStat& installed, const fs::FileStat& received) {
    return installed.regular && installed.device == received.device && installed.fileId == received.fileId &&
           installed.size == received.size && installed.modifiedNs == received.modifiedNs;
}

}  // namespace

std::size_t RecordInstalledDigests(const std::string& installDir, const std::vector<UpdateItem*>& items,
                            const std::vector<VerifiedDownload>& verified) {
    if (verified.empty()) return 0;
    DigestCache cache(installDir);
    std::size_t kept = 0;
    for (const VerifiedDownload& download : verified) {
        if (download.index < 0 || std::size_t(download.index) >= items.size()) continue;
        const UpdateItem& item = *items[std::size_t(download.index)];
        if (item.place.kind == ItemKind::kPackage) continue;
        const std::string& name = item.place.installedPath;
        const auto installed = fs::GetFileStat(installDir + name);
        if (installed && IsTheReceivedFile(*installed, download.stat)) {
            cache.Remember(name, *installed, download.digest);
            ++kept;
        }
    }
    cache.Save(false);
    return kept;
}
