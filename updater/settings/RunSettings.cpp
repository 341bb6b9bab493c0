#include "updater/settings/RunSettings.h"

#include "platform/fs/Path.h"
#include "updater/settings/SiteUrl.h"
#include "updater/shared/UpdaterTexts.h"

namespace {

// A relative CaFile setting is taken from the program folder.
std::string ExtraAuthorityFile(const std::string& setting, const std::string& appDir) {
    if (setting.empty()) return setting;
    const bool absolute = fs::IsSeparator(setting.front()) || (setting.size() > 1 && setting[1] == ':');
    if (absolute) return setting;
    return appDir + setting;
}

}  // namespace

RunSettings RunSettings::Read(const AppContext& context) {
    RunSettings settings;
    settings.exePath = context.ExePath();
    settings.appDir = fs::WithTrailingSeparator(fs::RemoveFileSpec(context.ExePath()));
    settings.siteUrl =
        SiteUrl::Normalize(context.GetProfileString("Download", "site1", UpdaterTexts::kDefaultSiteUrl));
    settings.installDir = settings.appDir;
    settings.tempDir = settings.appDir + context.GetProfileString("Setup", "TempDir", "Update");
    settings.agent = fs::RemoveExtension(fs::FindFileName(context.ExePath()));
    settings.extraCaFile = ExtraAuthorityFile(context.GetProfileString("Security", "CaFile", ""), settings.appDir);
    settings.publicKeys = context.GetProfileString("Security", "PublicKey", "");
    settings.manifestTimeouts = context.manifestTimeouts;
    settings.sessionOptions = context.sessionOptions;
    settings.sessionOptions.extraCaFile = settings.extraCaFile;
    return settings;
}

std::string RunSettings::OwnProgramName() const { return fs::FindFileName(exePath); }

std::string RunSettings::LogPath() const { return fs::RenameExtension(exePath, ".log"); }
