/*
 * Picks the manifest's removals that have something to remove here; it deletes nothing itself.
 * Each removal goes through Refusal first, which holds its target against the updater's own files,
 * the places the release's items use and what lies on disk. Only then is it matched with the
 * installed state, a package by the version record and a file by its digest. Places are compared
 * as PlaceKey results, so two spellings of one place meet. A refused removal is logged and
 * skipped, and the others go on.
 */
#include "updater/check/RemovalCheck.h"

#include <algorithm>
#include <exception>

#include "platform/fs/FileStat.h"
#include "platform/fs/Folder.h"
#include "platform/fs/Path.h"
#include "platform/text/Text.h"
#include "updater/records/DigestCache.h"
#include "updater/records/VersionRecord.h"
#include "updater/settings/RunSettings.h"
#include "updater/shared/RunLog.h"

namespace {

// Must stay the same name that ManifestCheck.cpp gives to ManifestTrust, or a removal could name
// the file holding the accepted serial.
constexpr const char* kTrustFile = "trust.ini";

// A place below the program folder as the file system may take it: letters in one case, one kind
// of separator, and no dots or blanks at the end of a component (Windows drops them).
std::string PlaceKey(std::string_view path) {
    std::string key;
    std::string component;
    const auto endComponent = [&] {
        while (!component.empty() && (component.back() == '.' || component.back() == ' ')) component.pop_back();
        // Empty components vanish, so "Data//Maps. /A.TXT" becomes "data/maps/a.txt". A key
        // therefore never starts or ends with a slash, which Overlap relies on.
        if (!component.empty()) key += (key.empty() ? "" : "/") + component;
        component.clear();
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        // The second byte of a double-byte character can have the value of a backslash or a
        // capital letter. Taking both bytes together keeps it from splitting the path or being
        // changed to lower case.
        if (text::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
            component += c;
            component += path[++i];
        } else if (fs::IsSeparator(c)) {
            endComponent();
        } else {
            component += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
    }
    endComponent();
    return key;
}

// One place is the other or lies inside it.
bool Overlap(const std::string& a, const std::string& b) {
    // Both arguments must be PlaceKey results. "data" overlaps "data/maps" because a slash follows
    // the shared part, but not "database", where a "b" follows.
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    return longer.compare(0, shorter.size(), shorter) == 0 &&
           (longer.size() == shorter.size() || longer[shorter.size()] == '/');
}

// A package takes up its whole folder, so a removal of anything inside that folder overlaps it;
// other items take up just their installed path.
std::string PlaceOfItem(const ManifestItem& item) {
    return PlaceKey(item.place.kind == ItemKind::kPackage ? item.place.packageFolder : item.place.installedPath);
}

// A file name below the program folder, or "" for a path elsewhere.
std::string BelowFolder(const std::string& path, const std::string& folder) {
    // The folder must end with a separator, as the rest is cut off right after it. The folder
    // itself also gives "".
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return "";
    return path.substr(folder.size());
}

}  // namespace

RemovalCheck::RemovalCheck(const RunSettings& settings, RunLog& log) : m_settings(settings), m_log(log) {
    // The settings file and the log lie beside the program by their making.
    const std::string ownProgram = settings.OwnProgramName();
    const std::string logName = fs::FindFileName(settings.LogPath());
    for (const std::string& name :
         {ownProgram, fs::RenameExtension(ownProgram, ".EX_"), fs::RenameExtension(ownProgram, ".lock"),
          fs::FindFileName(settings.settingsPath),
          std::string(VersionRecord::kFileName), std::string(DigestCache::kFileName), std::string(kTrustFile),
          logName, logName.empty() ? logName : logName + ".1", BelowFolder(settings.tempDir, settings.appDir)}) {
        // Stored as keys because Refusal compares them directly. Names that come out empty, such
        // as a missing log or a temporary folder elsewhere, are left out.
        if (!PlaceKey(name).empty()) m_keptNames.push_back(PlaceKey(name));
    }
}

// The manifest must have its full item list, since a removal is refused only for the items found
// in it.
std::vector<RemovedItem> RemovalCheck::Decide(const Manifest& manifest, DigestCache& cache) {
    std::vector<RemovedItem> toRemove;
    if (manifest.removals.empty()) return toRemove;
    // Worked out once, because every removal is compared with every item.
    std::vector<std::string> itemPlaces;
    itemPlaces.reserve(manifest.items.size());
    for (const ManifestItem& item : manifest.items) itemPlaces.push_back(PlaceOfItem(item));

    const VersionRecord versions(m_settings.appDir);
    std::size_t nothingToDo = 0;
    for (const RemovedItem& removal : manifest.removals) {
        const std::string target = removal.Target();
        // An empty text means there is no objection; a refused removal is not counted in
        // nothingToDo.
        if (const std::string refusal = Refusal(removal, target, itemPlaces); !refusal.empty()) {
            m_log.Printf("removal %s passed by: %s", removal.name.c_str(), refusal.c_str());
            continue;
        }
        const bool listed = removal.place.kind == ItemKind::kPackage
                                ? versions.NamesUnderEitherKey(removal.place, removal.key)
                                : ListedFileIsInstalled(removal, target, cache);
        if (listed) {
            m_log.Printf("removal %s: the installed %s is the one listed, queued", removal.name.c_str(),
                         removal.place.kind == ItemKind::kPackage ? "package" : "file");
            toRemove.push_back(removal);
        } else {
            // Also reached by a file that is kept because it differs or cannot be read, which has
            // its own log line as well.
            ++nothingToDo;
        }
    }
    // Removals stay listed for players who skipped releases: the done ones are counted, not listed.
    if (nothingToDo > 0) m_log.Printf("%zu removals with nothing to remove here", nothingToDo);
    return toRemove;
}

// Gives the reason for passing the removal by, or "" to let it go on. The name checks come first
// and need no disk access.
std::string RemovalCheck::Refusal(const RemovedItem& removal, const std::string& target,
                                  const std::vector<std::string>& itemPlaces) const {
    if (removal.place.kind == ItemKind::kOwnProgram || target.empty()) return "the updater keeps that name";
    const std::string place = PlaceKey(target);
    if (place.empty()) return "the updater keeps that name";
    for (const std::string& kept : m_keptNames)
        if (Overlap(place, kept)) return "the updater keeps that name";
    // Overlap works both ways: removing the folder "data" is refused while an item installs
    // "data/maps/a.txt", and so is removing a file inside an item's package folder.
    for (const std::string& itemPlace : itemPlaces)
        if (Overlap(place, itemPlace)) return "the release still installs an item there";
    const auto folder = fs::Folder::Open(m_settings.installDir);
    // A program folder that cannot be opened counts as kOther, so the removal is refused, not
    // tried blindly.
    const auto kind = folder ? folder->KindOf(target) : fs::Folder::EntryKind::kOther;
    switch (kind) {
    case fs::Folder::EntryKind::kLink:
        return "it is reached through a link";
    case fs::Folder::EntryKind::kOther:
        return "what lies there is neither a file nor a folder";
    case fs::Folder::EntryKind::kFolder:
        return removal.place.kind == ItemKind::kPackage ? "" : "a folder lies there";
    case fs::Folder::EntryKind::kFile:
        return removal.place.kind == ItemKind::kPackage ? "a file lies where its folder would be" : "";
    case fs::Folder::EntryKind::kMissing:
        // Nothing on disk is no objection: a package whose folder is gone can still be named in
        // the version record and be queued. A missing file is turned down later by
        // ListedFileIsInstalled.
        break;
    }
    return "";
}

// A file the player changed, or one this release never installed, is not the listed one.
bool RemovalCheck::ListedFileIsInstalled(const RemovedItem& removal, const std::string& target, DigestCache& cache) {
    const std::string path = m_settings.installDir + target;
    const auto stat = fs::GetFileStat(path);
    if (!stat || !stat->regular) return false;
    try {
        // Letter case is ignored because the reader accepts a removal's key in either case and
        // keeps it as written.
        if (text::EqualsNoCase(cache.DigestOf(target, *stat), removal.key)) return true;
        m_log.Printf("removal %s: the installed file differs from the one listed; it is kept", removal.name.c_str());
    } catch (const std::exception& e) {
        // An unreadable file costs only this removal, whereas for a plain item in
        // ManifestCheck::Decide it fails the whole check.
        m_log.Printf("removal %s passed by: the installed file cannot be read (%s)", removal.name.c_str(), e.what());
    }
    return false;
}
