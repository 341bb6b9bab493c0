#include "updater/install/ItemRemoval.h"

#include <exception>
#include <optional>

#include "platform/fs/Error.h"
#include "platform/fs/Folder.h"
#include "platform/text/Text.h"
#include "updater/digest/FileDigest.h"
#include "updater/install/InstallCheckpoint.h"
#include "updater/install/PackageStaging.h"
#include "updater/item/RemovedItem.h"
#include "updater/records/VersionRecord.h"
#include "updater/rules/PathLimit.h"
#include "updater/shared/RunLog.h"

ItemRemoval::ItemRemoval(std::string installDir, RunLog& log) : m_installDir(std::move(installDir)), m_log(log) {}

void ItemRemoval::Remove(const RemovedItem& removal, InstallCheckpoint& step) const {
    const std::string target = removal.Target();
    if (target.empty() || m_installDir.size() + target.size() >= rules::kMaxPath) return;
    if (removal.place.kind == ItemKind::kPackage)
        RemovePackage(removal, target, step);
    else
        RemoveFile(removal, target);
}

void ItemRemoval::RemoveFile(const RemovedItem& removal, const std::string& target) const {
    const auto folder = fs::Folder::Open(m_installDir);
    if (!folder || folder->KindOf(target) != fs::Folder::EntryKind::kFile) {
        m_log.Printf("removal %s: no plain file there any more; nothing removed", removal.name.c_str());
        return;
    }
    std::string digest;
    try {
        digest = GetFileMD5(m_installDir + target);
    } catch (const std::exception& e) {
        m_log.Printf("removal %s: the file cannot be read (%s); it is kept", removal.name.c_str(), e.what());
        return;
    }
    if (!text::EqualsNoCase(digest, removal.key)) {
        m_log.Printf("removal %s: the file changed since the check; it is kept", removal.name.c_str());
        return;
    }
    if (folder->RemoveEntry(target))
        m_log.Printf("removed %s", removal.name.c_str());
    else
        m_log.Printf("removal %s: the file could not be removed (%s)", removal.name.c_str(), fs::LastErrorText().c_str());
}

void ItemRemoval::RemovePackage(const RemovedItem& removal, const std::string& folderName,
                                InstallCheckpoint& step) const {
    const VersionRecord versions(m_installDir);
    if (!versions.NamesUnderEitherKey(removal.place, removal.key)) {
        m_log.Printf("removal %s: its record no longer names it; nothing removed", removal.name.c_str());
        return;
    }
    // What an installation of this package cut short left beside its folder goes first (contents
    // set aside come back, to go with the rest).
    PackageStaging(m_installDir + folderName).Recover();
    const auto folder = fs::Folder::Open(m_installDir);
    const auto kind = folder ? folder->KindOf(folderName) : fs::Folder::EntryKind::kOther;
    if (kind != fs::Folder::EntryKind::kFolder && kind != fs::Folder::EntryKind::kMissing) {
        m_log.Printf("removal %s: what lies at %s is no real folder; it is kept", removal.name.c_str(),
                     folderName.c_str());
        return;
    }
    if (kind == fs::Folder::EntryKind::kFolder && !folder->RemoveEntry(folderName)) {
        m_log.Printf("removal %s: the folder %s could not be removed whole (%s); its record is kept",
                     removal.name.c_str(), folderName.c_str(), fs::LastErrorText().c_str());
        return;
    }
    step.Pass();
    if (versions.Forget(removal.place, removal.key))
        m_log.Printf("removed package %s: the folder %s and its record in %s", removal.name.c_str(),
                     folderName.c_str(), VersionRecord::kFileName);
    else
        m_log.Printf("removal %s: the folder %s is gone; its record could not be dropped", removal.name.c_str(),
                     folderName.c_str());
}
