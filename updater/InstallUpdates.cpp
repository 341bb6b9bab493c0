// Installation of a received run: files moved into place, packages unpacked with
// their versions recorded, then the lobby started again.
#include <exception>
#include <string>
#include <vector>

#include "platform/fs/FileException.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Folder.h"
#include "platform/fs/Path.h"
#include "platform/fs/Profile.h"
#include "platform/proc/Process.h"
#include "platform/text/Text.h"
#include "platform/ui/Messages.h"
#include "updater/CUpdateDlg.h"
#include "updater/InstallCheckpoint.h"
#include "updater/ItemPlace.h"
#include "updater/PackageStaging.h"
#include "updater/digest/FileDigest.h"
#include "updater/rules/PathLimit.h"
#include "updater/zip/ExtractZip.h"

namespace {

constexpr unsigned kMoveFlags = fs::moveReplaceExisting | fs::moveCopyAllowed;
constexpr const char* kLobbyProgram = "Orrinvale";
constexpr const char* kLobbyArgument = "-noupdate";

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

// Why a package was not installed, for the run log; empty when it was.
using PackageFailure = std::string;

// The package folder is replaced only by complete contents, and its version is recorded only
// once they are in place; anything short of that leaves folder and record as they were.
PackageFailure InstallPackage(const std::string& source, const ItemPlace& place, const std::string& installDir,
                              const std::string& versionFile, InstallCheckpoint& step) {
    const std::string& base = place.packageFolder;
    if (!IsUsablePackageBase(base)) return "its folder name is not usable";
    const PackageStaging staging(installDir + base);
    if (!staging.Fits(rules::kMaxPath)) return "its folder's path is too long";
    staging.Recover();
    step.Pass();
    PackageFailure failure;
    const int unpacked = ExtractZip(source.c_str(), staging.Unpacking().c_str());
    if (unpacked == 0) {
        step.Pass();
        if (staging.Commit(step)) {
            step.Pass();
            RecordVersion(source, place.versionRecordKey, versionFile);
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

}  // namespace

int CUpdateDlg::InstallUpdates() {
    const std::string versionFile = m_strInstallDir + "verinfo.ini";
    InstallCheckpoint step;
    std::vector<std::string> failedPackages;

    for (const auto& item : m_items) {
        step.Pass();
        const ItemPlace& place = item->place;
        const std::string source = m_strTempDir + "/" + place.localPath;
        if (!FitsPath(source)) continue;

        switch (place.kind) {
        case ItemKind::kOwnProgram:
            // The running program cannot be replaced: its new copy waits beside it, under a name
            // the queue record could hold.
            if (place.installedPath.size() < UpdateItem::kNameSize)
                PlaceFile(source, m_strInstallDir, place.installedPath);
            break;
        case ItemKind::kFile:
            PlaceFile(source, m_strInstallDir, place.installedPath);
            break;
        case ItemKind::kPackage: {
            const PackageFailure failure = InstallPackage(source, place, m_strInstallDir, versionFile, step);
            if (failure.empty()) break;
            m_log.Printf("package %s not installed: %s; the installed one is kept", item->szName, failure.c_str());
            failedPackages.emplace_back(item->szName);
            break;
        }
        }
    }
    step.Pass();
    RecordInstalledDigests();
    // Told once everything else is in place, so the player's answer holds nothing up; the lobby
    // is started all the same.
    if (!failedPackages.empty()) ReportInstallFailure(failedPackages);

    const std::string programFolder = fs::RemoveFileSpec(m_context.ExePath());
    proc::Spawn(fs::Combine(programFolder, kLobbyProgram), {kLobbyArgument}, programFolder);
    ui::SendWindowMessage(m_hWnd, ui::WM_CLOSE, 0, 0);
    return 0;
}
