#include "updater/install/Installation.h"

#include <exception>
#include <string>
#include <vector>

#include "platform/fs/FileException.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Folder.h"
#include "platform/fs/Path.h"
#include "platform/fs/Error.h"
#include "platform/text/Text.h"
#include "updater/install/InstallCheckpoint.h"
#include "updater/install/InstalledDigests.h"
#include "updater/install/ItemRemoval.h"
#include "updater/item/RemovedItem.h"
#include "updater/records/VersionRecord.h"
#include "updater/item/UpdateItem.h"
#include "updater/install/PackageStaging.h"
#include "updater/digest/FileDigest.h"
#include "updater/shared/RunLog.h"
#include "updater/rules/PathLimit.h"
#include "updater/zip/ExtractZip.h"

namespace {

constexpr unsigned kMoveFlags = fs::moveReplaceExisting | fs::moveCopyAllowed;

bool FitsPath(const std::string& path) { return path.size() < rules::kMaxPath; }

// A package's folder must be a real folder below the installation folder: a name
// like ".zip" would otherwise make the installation folder itself the one replaced.
bool IsUsablePackageBase(const std::string& base) {
    const std::string last = fs::FindFileName(base);
    return !last.empty() && last != "." && last != "..";
}

// A file goes to its place below the installation folder. A release may bring a file in a
// folder the installation does not have yet: that folder is made (never through a link).
bool MoveIntoPlace(const std::string& source, const std::string& installDir, const std::string& relative) {
    const std::string target = installDir + relative;
    if (!FitsPath(target)) return false;
    const std::string folder = fs::RemoveFileSpec(relative);
    if (!folder.empty() && !fs::PathIsDirectory(installDir + folder))
        if (auto root = fs::Folder::Open(installDir)) root->CreateSubfolders(folder);
    return fs::MovePath(source, target, kMoveFlags);
}

}  // namespace

Installation::Installation(std::string installDir, std::string tempDir, RunLog& log)
    : m_installDir(std::move(installDir)),
      m_tempDir(std::move(tempDir)),
      m_log(log) {}

std::vector<std::string> Installation::Install(const std::vector<UpdateItem*>& items,
                                               const std::vector<VerifiedDownload>& verified,
                                               const std::vector<RemovedItem>& removals) {
    InstallCheckpoint step;
    std::vector<std::string> failedPackages;

    for (const UpdateItem* item : items) {
        step.Pass();
        const ItemPlace& place = item->place;
        const std::string source = m_tempDir + "/" + place.localPath;
        if (!FitsPath(source)) continue;

        switch (place.kind) {
        case ItemKind::kOwnProgram:
            // The running program cannot be replaced: its new copy waits beside it, under a name
            // the queue record could hold.
            if (place.installedPath.size() < UpdateItem::kNameSize) PlaceFile(*item, source);
            break;
        case ItemKind::kFile:
            PlaceFile(*item, source);
            break;
        case ItemKind::kPackage: {
            const PackageFailure failure = InstallPackage(source, place, step);
            if (failure.empty()) break;
            m_log.Printf("package %s not installed: %s; the installed one is kept", item->szName, failure.c_str());
            failedPackages.emplace_back(item->szName);
            break;
        }
        }
    }
    const ItemRemoval removal(m_installDir, m_log);
    for (const RemovedItem& removed : removals) {
        step.Pass();
        removal.Remove(removed, step);
    }
    step.Pass();
    const std::size_t remembered = RecordInstalledDigests(m_installDir, items, verified);
    if (remembered > 0) m_log.Printf("digests of %zu installed files kept in %s", remembered, DigestCache::kFileName);
    return failedPackages;
}

void Installation::PlaceFile(const UpdateItem& item, const std::string& source) {
    const std::string& installed = item.place.installedPath;
    if (!MoveIntoPlace(source, m_installDir, installed)) {
        m_log.Printf("%s could not be put in place as %s: %s", item.szName, installed.c_str(),
                     fs::LastErrorText().c_str());
    } else if (item.place.kind == ItemKind::kOwnProgram) {
        m_log.Printf("installed %s as %s: the lobby puts it in place of the running updater", item.szName,
                     installed.c_str());
    } else {
        m_log.Printf("installed %s", item.szName);
    }
}

void Installation::RecordVersion(const std::string& source, const ItemPlace& place) {
    std::string digest;
    try {
        digest = GetFileMD5(source);
    } catch (const fs::FileException&) {
    }
    // No version recorded: the next run fetches the package again.
    if (!digest.empty() && VersionRecord(m_installDir).Record(place, digest))
        m_log.Printf("installed package %s into %s; %s records %s=%s", place.localPath.c_str(),
                     place.packageFolder.c_str(), VersionRecord::kFileName, place.versionRecordKey.c_str(),
                     digest.c_str());
    else
        m_log.Printf("installed package %s into %s; its version could not be recorded in %s",
                     place.localPath.c_str(), place.packageFolder.c_str(), VersionRecord::kFileName);
}

// The package folder is replaced only by complete contents, and its version is recorded only
// once they are in place; anything short of that leaves folder and record as they were.
Installation::PackageFailure Installation::InstallPackage(const std::string& source, const ItemPlace& place,
                                                          InstallCheckpoint& step) {
    const std::string& base = place.packageFolder;
    if (!IsUsablePackageBase(base)) return "its folder name is not usable";
    const PackageStaging staging(m_installDir + base);
    if (!staging.Fits(rules::kMaxPath)) return "its folder's path is too long";
    staging.Recover();
    step.Pass();
    PackageFailure failure;
    const int unpacked = ExtractZip(source.c_str(), staging.Unpacking().c_str());
    if (unpacked == 0) {
        step.Pass();
        if (staging.Commit(step)) {
            step.Pass();
            RecordVersion(source, place);
            step.Pass();
        } else {
            failure = "its folder could not be replaced";
        }
    } else {
        failure = text::Format("it could not be unpacked (code %d)", unpacked);
    }
    staging.Discard();
    fs::RemoveFile(source);
    return failure;
}
