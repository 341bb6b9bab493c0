// Installation of a received run: files moved into place, packages unpacked with
// their versions recorded, then the lobby started again.
#include <cstdio>
#include <exception>

#include "platform/fs/FileException.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Folder.h"
#include "platform/fs/Path.h"
#include "platform/fs/Profile.h"
#include "platform/proc/Process.h"
#include "platform/text/Text.h"
#include "platform/ui/Messages.h"
#include "updater/CUpdateDlg.h"
#include "updater/digest/FileDigest.h"
#include "updater/InstallCheckpoint.h"
#include "updater/ItemName.h"
#include "updater/PackageStaging.h"
#include "updater/rules/PathLimit.h"
#include "updater/zip/ExtractZip.h"

namespace {

constexpr unsigned kMoveFlags = fs::moveReplaceExisting | fs::moveCopyAllowed;
constexpr const char* kLobbyProgram = "Orrinvale";
constexpr const char* kLobbyArgument = "-noupdate";

bool FitsPath(const std::string& path) { return path.size() < rules::kMaxPath; }

// A package's folder must be a real folder below the installation folder: a name
// like ".zip" would otherwise make the installation folder itself the one replaced.
bool IsUsablePackageBase(const std::string& base)
{
    const std::string last = fs::FindFileName(base);
    return !last.empty() && last != "." && last != "..";
}

// A file goes to its place below the installation folder. A release may bring a file in a
// folder the installation does not have yet: that folder is made (never through a link).
void PlaceFile(const std::string& source, const std::string& installDir, const std::string& relative)
{
    const std::string target = installDir + relative;
    if (!FitsPath(target))
        return;
    const std::string folder = fs::RemoveFileSpec(relative);
    if (!folder.empty() && !fs::PathIsDirectory(installDir + folder))
        if (auto root = fs::Folder::Open(installDir))
            root->CreateSubfolders(folder);
    fs::MoveFileEx(source, target, kMoveFlags);
}

void RecordVersion(const std::string& source, const char* name, const std::string& versionFile)
{
    try {
        // The profile writer replaces the whole file by a rename: a kill leaves the old record or the new.
        fs::WritePrivateProfileString("Version", ItemName::PackageRecordKey(name), GetFileMD5(source), versionFile);
    } catch (const fs::FileException&) {
        // No version recorded: the next run fetches the package again.
    }
}

// The package folder is replaced only by complete contents, and its version is recorded only
// once they are in place; anything short of that leaves folder and record as they were.
void InstallPackage(const std::string& source, const char* name, const std::string& installDir,
                    const std::string& versionFile, InstallCheckpoint& step)
{
    const std::string base = fs::RemoveExtension(ItemName::ToLocalPath(name));
    if (!IsUsablePackageBase(base))
        return;
    const PackageStaging staging(installDir + base);
    if (!staging.Fits(rules::kMaxPath))
        return;
    staging.Recover();
    step.Pass();
    if (ExtractZip(source.c_str(), staging.Unpacking().c_str()) == 0) {
        step.Pass();
        if (staging.Commit(step)) {
            step.Pass();
            RecordVersion(source, name, versionFile);
            step.Pass();
        }
    }
    staging.Discard();
    fs::DeleteFile(source);
}

}  // namespace

int CUpdateDlg::InstallUpdates()
{
    const std::string exeName = fs::FindFileName(m_context.ExePath());
    const std::string versionFile = m_strInstallDir + "verinfo.ini";
    InstallCheckpoint step;

    for (const auto& item : m_items) {
        step.Pass();
        const std::string source = m_strTempDir + "/" + ItemName::ToLocalPath(item->szLocalName);
        if (!FitsPath(source))
            continue;

        if (text::EqualsNoCase(item->szLocalName, exeName)) {
            // The running program cannot be replaced: its new copy waits beside it.
            const std::string renamed = fs::RenameExtension(item->szLocalName, ".EX_");
            if (renamed.size() >= UpdateItem::kNameSize)
                continue;
            std::snprintf(item->szLocalName, UpdateItem::kNameSize, "%s", renamed.c_str());
            PlaceFile(source, m_strInstallDir, ItemName::ToLocalPath(item->szLocalName));
        } else if (!ItemName::IsPackage(item->szLocalName)) {
            PlaceFile(source, m_strInstallDir, ItemName::ToLocalPath(item->szLocalName));
        } else {
            InstallPackage(source, item->szLocalName, m_strInstallDir, versionFile, step);
        }
    }
    step.Pass();
    RecordInstalledDigests();

    const std::string programFolder = fs::RemoveFileSpec(m_context.ExePath());
    proc::Spawn(fs::Combine(programFolder, kLobbyProgram), {kLobbyArgument}, programFolder);
    ui::SendMessage(m_hWnd, ui::WM_CLOSE, 0, 0);
    return 0;
}
