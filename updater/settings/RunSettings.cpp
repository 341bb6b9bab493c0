#include "updater/settings/RunSettings.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/fs/Path.h"
#include "platform/fs/Profile.h"
#include "platform/text/Text.h"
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

constexpr const char* kSecuritySection = "Security";
constexpr const char* kSecurityKeys[] = {"PublicKey", "CaFile"};

std::vector<std::string> UnknownSecurityKeys(const std::string& settingsPath) {
    std::vector<std::string> unknown;
    for (const std::string& key : fs::ReadIniKeys(kSecuritySection, settingsPath)) {
        const bool known = std::any_of(std::begin(kSecurityKeys), std::end(kSecurityKeys),
                                       [&](const char* name) { return text::EqualsNoCase(key, name); });
        if (!known) unknown.push_back(key);
    }
    return unknown;
}

constexpr const char* kDownloadSection = "Download";
constexpr int kLastSite = 9;  // site1 ... site9

// site1 as ever (its default when missing), then every further siteN whose value is not blank,
// in number order: a missing number leaves no hole, and a blank line turns a mirror off. An
// address given twice is tried once, at its first place.
std::vector<std::string> ConfiguredSites(const AppContext& context) {
    std::vector<std::string> sites{
        SiteUrl::Normalize(context.GetProfileString(kDownloadSection, "site1", UpdaterTexts::kDefaultSiteUrl))};
    for (int number = 2; number <= kLastSite; ++number) {
        const std::string key = "site" + std::to_string(number);
        const std::string value = context.GetProfileString(kDownloadSection, key.c_str(), "");
        if (value.empty()) continue;
        std::string site = SiteUrl::Normalize(value);
        if (std::find(sites.begin(), sites.end(), site) == sites.end()) sites.push_back(std::move(site));
    }
    return sites;
}

// A value below 1 (or none) is the default; one above the most is the most.
int TransfersSetting(const std::string& settingsPath) {
    const long value = fs::ReadIniInt(kDownloadSection, "Transfers", RunSettings::kDefaultTransfers, settingsPath);
    if (value < 1) return RunSettings::kDefaultTransfers;
    return static_cast<int>(std::min<long>(value, RunSettings::kMostTransfers));
}

}  // namespace

RunSettings RunSettings::Read(const AppContext& context) {
    RunSettings settings;
    settings.exePath = context.ExePath();
    settings.settingsPath = context.ProfilePath();
    settings.appDir = fs::WithTrailingSeparator(fs::RemoveFileSpec(context.ExePath()));
    settings.siteUrls = ConfiguredSites(context);
    settings.siteUrl = settings.siteUrls.front();
    settings.installDir = settings.appDir;
    settings.tempDir = settings.appDir + context.GetProfileString("Setup", "TempDir", "Update");
    settings.agent = fs::RemoveExtension(fs::FindFileName(context.ExePath()));
    settings.extraCaFile = ExtraAuthorityFile(context.GetProfileString(kSecuritySection, "CaFile", ""), settings.appDir);
    settings.publicKeys = context.GetProfileString(kSecuritySection, "PublicKey", "");
    settings.unknownSecurityKeys = UnknownSecurityKeys(settings.settingsPath);
    settings.manifestTimeouts = context.manifestTimeouts;
    settings.sessionOptions = context.sessionOptions;
    settings.sessionOptions.extraCaFile = settings.extraCaFile;
    settings.transfers = TransfersSetting(context.ProfilePath());
    settings.retryLimits = context.retryLimits;
    return settings;
}

std::string RunSettings::OwnProgramName() const { return fs::FindFileName(exePath); }

std::string RunSettings::LogPath() const { return fs::RenameExtension(exePath, ".log"); }
