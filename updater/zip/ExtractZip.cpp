#include "updater/zip/ExtractZip.h"

#include <cstring>
#include <string>

#include "platform/fs/FileSystem.h"
#include "platform/fs/Folder.h"
#include "platform/fs/Path.h"
#include "platform/text/Text.h"
#include "updater/rules/NameSafety.h"
#include "updater/rules/PathLimit.h"
#include "updater/zip/CurrentFolderGuard.h"
#include "updater/zip/ZipReader.h"

namespace {

constexpr uint32_t kPlainDirectory = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY;

// Made below the package folder (the current folder) level by level without following links, so
// that EnsurePathExists, which follows them, then finds it in place and is never led outside.
int CreateEntryFolder(char* name, const std::string& destFolder) {
    ToNativeSeparators(name);
    if (!fs::Folder::Current().CreateSubfolders(name)) return kZipFolderFailed;
    const std::string path = destFolder + fs::kSeparator + name;
    return EnsurePathExists(path.c_str()) ? kZipOk : kZipFolderFailed;
}

// Many producers write no entries for folders that hold files (zip -D, scripts, the archivers of
// some platforms): a file's missing folders are made below the package folder the way a folder
// entry's are. Levels that cannot be made (a link in the way) are left for the file to fail on.
void CreateParentFolders(const char* entryName, std::string& lastParent) {
    std::string parent(entryName);
    ToNativeSeparators(parent.data());
    const size_t cut = parent.rfind(fs::kSeparator);
    if (cut == std::string::npos) return;
    parent.resize(cut);
    // Entries of one folder usually come together: the walk down is done once for them.
    if (parent == lastParent) return;
    if (fs::Folder::Current().CreateSubfolders(parent)) lastParent = parent;
}

int ExtractEntry(ZipReader* reader, int index, const std::string& destFolder, std::string& lastParent) {
    ZipEntry entry{};
    const int result = ZipReader::GetEntry(reader, index, entry);
    if (result != kZipOk) return result;
    if (IsRefusedEntryName(entry.name)) return kZipNameRefused;
    if (destFolder.size() + 1 + std::strlen(entry.name) >= rules::kMaxPath) return kZipPathTooLong;
    if (entry.attributes == kPlainDirectory) return CreateEntryFolder(entry.name, destFolder);
    CreateParentFolders(entry.name, lastParent);
    return ZipReader::ExtractEntry(reader, index, entry.name);
}

int ExtractEntries(ZipReader* reader, const std::string& destFolder) {
    ZipEntry count{};
    int result = ZipReader::GetEntry(reader, -1, count);
    std::string lastParent;
    for (int index = 0; result == kZipOk && index < count.index; ++index)
        result = ExtractEntry(reader, index, destFolder, lastParent);
    return result;
}

}  // namespace

int ExtractZip(const char* zipPath, const char* destFolder) {
    if (!zipPath || !*zipPath || !destFolder || !*destFolder) return -1;
    if (!EnsurePathExists(destFolder)) return -1;
    CurrentFolderGuard currentFolder;
    // The reader's root and the targets of file entries are taken relative to the current folder.
    if (!currentFolder.IsSaved() || !fs::SetCurrentFolder(destFolder)) return -1;
    ZipReaderPtr reader(ZipReader::Open(zipPath));
    if (!reader) return -1;
    return ExtractEntries(reader.get(), destFolder);
}

bool EnsurePathExists(const char* path) {
    if (!path || !*path) return false;
    const size_t length = strnlen(path, rules::kMaxPath);
    if (length >= rules::kMaxPath) return false;
    std::string native(path, length);
    ToNativeSeparators(native.data());
    if (fs::PathFileExists(native)) return true;
    if (!rules::IsAbsolutePath(native)) return false;  // relative: nothing is created
    for (size_t cut = native.find(fs::kSeparator, 1); cut != std::string::npos;
         cut = native.find(fs::kSeparator, cut + 1))
        fs::CreateFolder(native.substr(0, cut));
    fs::CreateFolder(native);
    return true;
}

void ToNativeSeparators(char* path) {
    if (!path) return;
    for (; *path; ++path) {
        // The second byte of a double-byte character may be 0x5C: it is no separator.
        if (text::IsLeadByte(static_cast<unsigned char>(*path)) && path[1] != '\0')
            ++path;
        else if (*path == '\\')
            *path = fs::kSeparator;
    }
}

bool IsRefusedEntryName(const char* name) {
    if (!name) return true;
    const std::string_view text(name);
    // Of the colons only a drive-like one ("C:x") is refused; elsewhere it is a plain character here.
    const bool driveLike = text.size() >= 2 && text[1] == ':';
    return rules::IsAbsolute(text) || driveLike || rules::HasDotDotComponent(text);
}
