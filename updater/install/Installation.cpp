#include "updater/install/Installation.h"

#include <exception>
#include <string>
#include <vector>

#include "platform/fs/FileException.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Folder.h"
#include "platform/fs/Path.h"
#include "platform/fs/Profile.h"
#include "platform/text/Text.h"
#include "updater/install/InstallCheckpoint.h"
#include "updater/install/InstalledDigests.h"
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
void PlaceFile(const std::string& source, const std::string& installDir, const std::string& relative) {
    const std::string target = installDir + relative;
    if (!FitsPath(target)) return;
    const std::string folder = fs::RemoveFileSpec(relative);
    if (!folder.empty() && !fs::PathIsDirectory(installDir + folder))
        if (auto root = fs::Folder::Open(installDir)) root->CreateSubfolders(folder);
    fs::MovePath(source, target, kMoveFlags);
}

void RecordVersion(const std::string& source, const std::string& key, const std::string& versionFile) {
    try {
        // The profile writer replaces the whole file by a rename: a kill leaves the old record or the new.
        fs::WriteIniString("Version", key, GetFileMD5(source), versionFile);
    } catch (const fs::FileException&) {
        // No version recorded: the next run fetches the package again.
    }
}

}  // namespace

Installation::Installation(std::string installDir, std::string tempDir, RunLog& log)
    : m_installDir(std::move(installDir)),
      m_tempDir(std::move(tempDir)),
      m_versionFile(m_installDir + "verinfo.ini"),
      m_log(log) {}

std::vector<std::string> Installation::Install(const std::vector<UpdateItem*>& items,
                                               const std::vector<VerifiedDownload>& verified) {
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
            if (place.installedPath.size() < UpdateItem::kNameSize) PlaceFile(source, m_installDir, place.installedPath);
            break;
        case ItemKind::kFile:
            PlaceFile(source, m_installDir, place.installedPath);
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
    step.Pass();
    RecordInstalledDigests(m_installDir, items, verified);
    return failedPackages;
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
            RecordVersion(source, place.versionRecordKey, m_versionFile);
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
