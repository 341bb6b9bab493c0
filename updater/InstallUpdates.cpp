// Installation of a received run: files moved into place, packages unpacked with
// their versions recorded, then the lobby started again.
#include <cstdio>
#include <exception>

#include "platform/fs/FileException.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/Profile.h"
#include "platform/proc/Process.h"
#include "platform/text/Text.h"
#include "platform/ui/Messages.h"
#include "updater/CUpdateDlg.h"
#include "updater/digest/FileDigest.h"
#include "updater/ItemName.h"
#include "updater/zip/ExtractZip.h"

namespace {

constexpr std::size_t kMaxPath = 260;
constexpr unsigned kMoveFlags = fs::moveReplaceExisting | fs::moveCopyAllowed;
constexpr const char* kLobbyProgram = "Orrinvale";
constexpr const char* kLobbyArgument = "-noupdate";

bool FitsPath(const std::string& path) { return path.size() < kMaxPath; }

// A package's folder must be a real folder below the installation folder: a name
// like ".zip" would otherwise make the installation folder itself the one deleted.
bool IsUsablePackageBase(const std::string& base)
{
    const std::string last = fs::FindFileName(base);
    return !last.empty() && last != "." && last != "..";
}

}  // namespace

int CUpdateDlg::InstallUpdates()
{
    const std::string exeName = fs::FindFileName(m_context.ExePath());
    const std::string versionFile = m_strInstallDir + "verinfo.ini";

    for (const auto& item : m_items) {
        const std::string source = m_strTempDir + "/" + ItemName::ToLocalPath(item->szLocalName);
        if (!FitsPath(source))
            continue;

        if (text::EqualsNoCase(item->szLocalName, exeName)) {
            // The running program cannot be replaced: its new copy waits beside it.
            const std::string renamed = fs::RenameExtension(item->szLocalName, ".EX_");
            if (renamed.size() >= UpdateItem::kNameSize)
                continue;
            std::snprintf(item->szLocalName, UpdateItem::kNameSize, "%s", renamed.c_str());
            const std::string target = m_strInstallDir + ItemName::ToLocalPath(item->szLocalName);
            if (FitsPath(target))
                fs::MoveFileEx(source, target, kMoveFlags);
        } else if (!ItemName::IsPackage(item->szLocalName)) {
            const std::string target = m_strInstallDir + ItemName::ToLocalPath(item->szLocalName);
            if (FitsPath(target))
                fs::MoveFileEx(source, target, kMoveFlags);
        } else {
            const std::string base = fs::RemoveExtension(ItemName::ToLocalPath(item->szLocalName));
            const std::string folder = m_strInstallDir + base;
            if (!IsUsablePackageBase(base) || !FitsPath(folder))
                continue;
            fs::DeleteTree(folder);
            if (ExtractZip(source.c_str(), folder.c_str()) == 0) {
                try {
                    fs::WritePrivateProfileString("Version", base, GetFileMD5(source), versionFile);
                } catch (const fs::FileException&) {
                    // No version recorded: the next run fetches the package again.
                }
            }
            fs::DeleteFile(source);
        }
    }

    const std::string programFolder = fs::RemoveFileSpec(m_context.ExePath());
    proc::Spawn(fs::Combine(programFolder, kLobbyProgram), {kLobbyArgument}, programFolder);
    ui::SendMessage(m_hWnd, ui::WM_CLOSE, 0, 0);
    return 0;
}
