/*
 * Fixes the program's path and its settings file together at construction, then sends every string
 * lookup to that stored file, with the caller's default passed along.
 */
#include "updater/settings/AppContext.h"

#include "platform/fs/Path.h"
#include "platform/fs/Profile.h"

AppContext::AppContext(std::string exePath, std::string profilePath)
    : m_exePath(std::move(exePath)), m_profilePath(std::move(profilePath)) {}

AppContext AppContext::ForExecutable(const std::string& exePath) {
    return AppContext(exePath, fs::RemoveExtension(exePath) + ".INI");
}

std::string AppContext::GetProfileString(const char* section, const char* key, const std::string& defaultValue) const {
    return fs::ReadIniString(section, key, defaultValue, m_profilePath);
}
