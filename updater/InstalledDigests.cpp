// The digests the downloads worked out, kept for the next check: a file installed by this run
// is then not read again at the next lobby start.
#include "platform/fs/FileStat.h"
#include "updater/CUpdateDlg.h"
#include "updater/DigestCache.h"
#include "updater/ItemPlace.h"

namespace {

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    return text;
}

// The installed file is the one received (moved, not copied, and not written since): a failed
// move leaves the old file, which this test tells apart.
bool IsTheReceivedFile(const fs::FileStat& installed, const fs::FileStat& received) {
    return installed.regular && installed.device == received.device && installed.fileId == received.fileId &&
           installed.size == received.size && installed.modifiedNs == received.modifiedNs;
}

}  // namespace

void CUpdateDlg::NoteVerified(const UpdateItem& item, const std::string& localPath) {
    if (const auto stat = fs::GetFileStat(localPath))
        // The key matched the received bytes' digest ignoring case: in lower case it is that digest.
        m_verified.push_back(VerifiedDownload{item.nIndex, *stat, LowerCase(item.strKey)});
}

void CUpdateDlg::RecordInstalledDigests() {
    if (m_verified.empty()) return;
    DigestCache cache(m_strInstallDir);
    for (const VerifiedDownload& verified : m_verified) {
        if (verified.index < 0 || std::size_t(verified.index) >= m_items.size()) continue;
        const UpdateItem& item = *m_items[std::size_t(verified.index)];
        if (item.place.kind == ItemKind::kPackage) continue;
        const std::string& name = item.place.installedPath;
        const auto installed = fs::GetFileStat(m_strInstallDir + name);
        if (installed && IsTheReceivedFile(*installed, verified.stat))
            cache.Remember(name, *installed, verified.digest);
    }
    cache.Save(false);
    m_verified.clear();
}
