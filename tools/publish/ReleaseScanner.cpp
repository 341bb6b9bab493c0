#include "tools/publish/ReleaseScanner.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <string_view>

#include "tools/publish/NameRules.h"
#include "tools/publish/Refusal.h"

namespace publish {

namespace stdfs = std::filesystem;

namespace {

constexpr std::string_view kManifestName = "update.xml";
constexpr std::string_view kSignatureName = "update.xml.sig";
constexpr std::string_view kPackageExtension = ".zip";

// Only A to Z change; bytes of 0x80 and above pass untouched, so UTF-8 names stay intact whatever
// the locale.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return lowered;
}

// The tail has to be lower case already, since only the text is lowered: for "Data.ZIP" the last
// four characters become ".zip" and match.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && Lowered(text.substr(text.size() - tail.size())) == tail;
}

bool ByName(const ReleaseItem& a, const ReleaseItem& b) { return a.name < b.name; }

}  // namespace

ReleaseScanner::ReleaseScanner(stdfs::path releaseFolder) : m_release(std::move(releaseFolder)) {}

std::vector<ReleaseItem> ReleaseScanner::Scan() {
    std::vector<ReleaseItem> items;
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(m_release)) AddTopLevel(entry, items);
    std::sort(items.begin(), items.end(), ByName);
    CheckDuplicates(items);
    if (!m_problems.empty()) {
        std::sort(m_problems.begin(), m_problems.end());  // the directory's order is arbitrary
        throw Refusal(m_problems);
    }
    return items;
}

void ReleaseScanner::AddTopLevel(const stdfs::directory_entry& entry, std::vector<ReleaseItem>& items) {
    // symlink_status looks at the entry itself; a status that followed the link would show the
    // target's type and let links through.
    const stdfs::file_status status = entry.symlink_status();
    if (stdfs::is_symlink(status))
        Refuse(entry.path(), "symbolic links are not published; put the file or folder itself in the release");
    else if (stdfs::is_regular_file(status))
        items.push_back(ScanPlainFile(entry));
    else if (stdfs::is_directory(status))
        items.push_back(ScanPackage(entry));
    else
        Refuse(entry.path(), "only plain files and folders are published");
}

namespace {

// The updater refuses a body shorter than this, or one that starts like an error page.
constexpr std::uintmax_t kMinimumBody = 22;

// The buffer has exactly the 21 characters of the longer marker, so that comparison needs no cut.
// The size check in ScanPlainFile runs first, so files that get here were found to have at least
// 22 bytes. Matching is case-sensitive and allows nothing before the marker.
bool StartsLikeAnErrorPage(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[21] = {};
    in.read(head, sizeof head);
    const std::string_view start(head, std::size_t(in.gcount()));
    return start.substr(0, 6) == "<html>" || start == "<!DOCTYPE HTML PUBLIC";
}

}  // namespace

ReleaseItem ReleaseScanner::ScanPlainFile(const stdfs::directory_entry& entry) {
    ReleaseItem item;
    item.kind = ReleaseItem::Kind::plainFile;
    item.name = entry.path().filename().string();
    item.source = entry.path();
    CheckItemName(item.name, item.source);
    if (EndsWithNoCase(item.name, kPackageExtension))
        Refuse(item.source,
               "a plain file named *.zip would be unpacked by the updater as a package; "
               "put the package's folder in the release instead");
    // At most one of these size and content problems is noted for a file, beside any name problem.
    // The limits are sharp: 4294967295 bytes pass and 4294967296 do not; 22 pass and 21 do not.
    if (entry.file_size() >= kSizeLimit)
        Refuse(item.source, "the file has 4 GiB or more; the manifest's size is a 32-bit number");
    else if (entry.file_size() < kMinimumBody)
        Refuse(item.source,
               "the file has fewer than 22 bytes; the updater takes a body that short for an error "
               "reply and never installs it");
    else if (StartsLikeAnErrorPage(entry.path()))
        Refuse(item.source,
               "the file begins like an HTML error page (\"<html>\" or \"<!DOCTYPE HTML PUBLIC\"), "
               "which the updater refuses to install");
    return item;
}

ReleaseItem ReleaseScanner::ScanPackage(const stdfs::directory_entry& entry) {
    const std::string folder = entry.path().filename().string();
    ReleaseItem package;
    package.kind = ReleaseItem::Kind::package;
    package.name = folder + std::string(kPackageExtension);
    package.source = entry.path();
    CheckItemName(package.name, package.source);
    if (folder.find('.') != std::string::npos)
        m_warnings.push_back(Shown(entry.path()) +
                             ": the folder's name has a '.'; the updater looks the package's "
                             "version up under the name up to the first '.' but records it under the whole "
                             "folder name, so every update run fetches " +
                             package.name + " again");

    // By default this iterator does not descend into symbolic links to folders, so AddPackageEntry
    // meets such a link once and nothing behind it.
    for (const stdfs::directory_entry& inner : stdfs::recursive_directory_iterator(entry.path()))
        AddPackageEntry(inner, entry.path(), package);
    std::sort(package.entries.begin(), package.entries.end(),
              [](const PackageEntry& a, const PackageEntry& b) { return a.name < b.name; });
    // Folders count as entries too, so 65000 files in 536 sub-folders make 65536 and are refused.
    if (package.entries.size() > kMaxEntries)
        Refuse(entry.path(), "the folder holds " + std::to_string(package.entries.size()) +
                                 " files and folders; a package takes at most " + std::to_string(kMaxEntries));
    return package;
}

// Sorting the full names later puts every folder's entry ("bin/") before the entries inside it
// ("bin/tool"), since a name sorts before every longer name it begins.
void ReleaseScanner::AddPackageEntry(const stdfs::directory_entry& entry, const stdfs::path& folder,
                                     ReleaseItem& package) {
    const stdfs::file_status status = entry.symlink_status();
    if (stdfs::is_symlink(status)) {
        Refuse(entry.path(), "symbolic links are not published; put the file or folder itself in the release");
        return;
    }
    PackageEntry packaged;
    packaged.source = entry.path();
    packaged.name = entry.path().lexically_relative(folder).generic_string();
    packaged.isDirectory = stdfs::is_directory(status);
    if (packaged.isDirectory)
        packaged.name += '/';
    else if (!stdfs::is_regular_file(status)) {
        Refuse(entry.path(), "only plain files and folders are published");
        return;
    } else if (entry.file_size() >= kSizeLimit) {
        Refuse(entry.path(), "the file has 4 GiB or more; the updater's zip reader takes 32-bit sizes");
    }
    if (auto broken = NameRules::CheckEntryName(packaged.name)) Refuse(entry.path(), *broken);
    packaged.permissions = PackagedMode(status.permissions(), packaged.isDirectory);
    package.entries.push_back(std::move(packaged));
}

// The checks are independent, so one name can add more than one problem. Packages come here with
// ".zip" already on, so rules for site names cover the extension as well.
void ReleaseScanner::CheckItemName(const std::string& name, const stdfs::path& source) {
    if (auto broken = NameRules::CheckItemName(name)) Refuse(source, "site name \"" + name + "\": " + *broken);
    if (Lowered(name) == kManifestName) Refuse(source, "site name \"" + name + "\" is the manifest's own name");
    if (Lowered(name) == kSignatureName)
        Refuse(source, "site name \"" + name + "\" is the manifest signature's own name");
}

// The updater's home file system and its version record ignore letter case, so two items whose
// names differ only in case would overwrite each other there.
void ReleaseScanner::CheckDuplicates(const std::vector<ReleaseItem>& items) {
    std::map<std::string, const ReleaseItem*> seen;
    for (const ReleaseItem& item : items) {
        // emplace leaves an existing entry alone, so a third clash is also reported against the
        // first item. The folder "a" and a plain file "A.zip" clash too, since the package's name
        // is "a.zip". The stored pointers stay valid because items is not changed during the loop.
        auto [at, inserted] = seen.emplace(Lowered(item.name), &item);
        if (!inserted)
            Refuse(item.source, "site name \"" + item.name + "\" is also the site name of " +
                                    Shown(at->second->source) + " (letter case is ignored)");
    }
}

// Git keeps a file's executable bit and nothing else of its mode; the group's and others' bits
// come from the umask of whoever checked it out. The owner's write bit stays too: a file released
// read-only is installed read-only.
unsigned ReleaseScanner::PackagedMode(stdfs::perms permissions, bool isDirectory) {
    const bool executable = isDirectory || (permissions & stdfs::perms::owner_exec) != stdfs::perms::none;
    const bool writable = (permissions & stdfs::perms::owner_write) != stdfs::perms::none;
    const unsigned mode = executable ? 0755 : 0644;
    return writable ? mode : mode & ~0222u;
}

std::string ReleaseScanner::Shown(const stdfs::path& path) const {
    return path.lexically_relative(m_release).generic_string();
}

void ReleaseScanner::Refuse(const stdfs::path& path, const std::string& rule) {
    m_problems.push_back(Shown(path) + ": " + rule);
}

}  // namespace publish
